/*
 * Builds the About page as a fixed app bar above a scrolling column that holds the logo with the
 * name, the description and a closing section. Everything is laid out once in the constructor;
 * only the bar is kept for later access. The closing section comes from a callback given by the
 * caller, or is a version footer when there is none.
 */
#include "shell/ui/pages/about_page.h"

#include "core/update/app_version.h"
#include "shell/ui/window/footers.h"
#include "shell/ui/window/page_app_bar.h"
#include "shell/ui/window/svg_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvane {

// The double line breaks separate the paragraphs; within a paragraph the label wraps the text to
// its own width.
QString productAboutText()
{
    return QStringLiteral(
        "Halvane is a desktop client for cloud object storage. Connect S3-compatible buckets, any storage "
        "that "
        "rclone reaches (cloud drives, SFTP, FTP and more) or the storage of a Halvane account, then browse, "
        "upload, download, preview, share and sync your files.\n\n"
        "With end-to-end encryption turned on, file contents and file names are encrypted on your device "
        "before "
        "they leave it, in rclone's crypt layout, so your buckets stay readable by rclone and by nobody "
        "else.\n\n"
        "Halvane is offered for Windows and Linux.");
}

AboutPage::AboutPage(std::function<QWidget *(QWidget *parent)> supportSection, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("aboutPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_bar = new PageAppBar(QStringLiteral("About"), PageAppBar::Leading::back, this);
    outer->addWidget(m_bar);

    auto *scroll = new QScrollArea(this);
    // Lets the body take the viewport's width, which the wrapped text needs; otherwise the body
    // would keep its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto *body = new QWidget(scroll);
    scroll->setWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 32, 24, 16);
    column->setSpacing(24);

    // Stretches on both sides keep the logo and the name together in the middle.
    auto *logoRow = new QHBoxLayout;
    logoRow->setSpacing(0);
    logoRow->addStretch();
    auto *logo = new QLabel(body);
    logo->setObjectName(QStringLiteral("aboutLogo"));
    // Rendered for the screen's pixel ratio: 42 logical pixels become 84 device pixels at a ratio
    // of 2, so the logo stays sharp.
    logo->setPixmap(
        svgFileIcon(QStringLiteral(":/assets/icons/halvane.svg")).pixmap(QSize(42, 42), devicePixelRatioF()));
    logo->setAccessibleName(QStringLiteral("Halvane logo"));
    logoRow->addWidget(logo);
    logoRow->addSpacing(12);
    auto *name = new QLabel(productName(), body);
    name->setObjectName(QStringLiteral("aboutProductName"));
    QFont nameFont = name->font();
    nameFont.setPointSize(32);
    nameFont.setBold(true);
    name->setFont(nameFont);
    logoRow->addWidget(name);
    logoRow->addStretch();
    column->addLayout(logoRow);

    auto *text = new QLabel(productAboutText(), body);
    text->setObjectName(QStringLiteral("aboutText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    text->setMaximumWidth(620);
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Centred by stretches: an aligned label gets its size hint and cuts wrapped lines off.
    auto *textRow = new QHBoxLayout;
    // The weights 1 : 100 : 1 give the text nearly all the width until it reaches its maximum of
    // 620, after which the stretches share the rest. A row of 952 leaves 332, so 166 on each side;
    // a row of 400 gives the text about 392.
    textRow->addStretch(1);
    textRow->addWidget(text, 100);
    textRow->addStretch(1);
    column->addLayout(textRow);

    // An empty function counts as false. The callback receives the body as parent, so its widget
    // scrolls with the page and is destroyed with it.
    if (supportSection)
        column->addWidget(supportSection(body));
    else
        column->addWidget(new VersionLinksFooter(appVersion(), appBuildNumber(), body));
    // Takes up spare height at the end, so the content stays at the top of a tall window.
    column->addStretch();
}

} // namespace halvane
