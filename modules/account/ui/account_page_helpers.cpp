/*
 * Gives the account screens a common way to report failures, a page frame with a title bar over a
 * stack of bodies, and selectable labels. A page empties the list with clearList, refills it with
 * addTile and brings it or another body forward with showBody. The list body is built once and
 * kept; showBody disposes of the others when they are replaced.
 */
#include "account/ui/account_page_helpers.h"

#include "browser/worker_failure.h"
#include "core/logging/logger.h"
#include "core/util/text_helpers.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/window/page_app_bar.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace halvane {

QString accountFailureText(std::exception_ptr failure)
{
    return removePrefix(failureText(failure), QStringLiteral("Exception: "));
}

void showApiFailure(const QString &prefix, std::exception_ptr failure)
{
    const QString text = prefix + accountFailureText(failure);
    Logger::get(QString::fromLatin1(kInstanceLoggerName)).warning(text);
    showErrorToast(text);
}

AccountListPage::AccountListPage(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_bar = new PageAppBar(title, PageAppBar::Leading::back, this);
    outer->addWidget(m_bar);
    m_body = new QStackedWidget(this);
    outer->addWidget(m_body, 1);

    auto *scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_listContent = new QWidget(scroll);
    m_column = new QVBoxLayout(m_listContent);
    m_column->setContentsMargins(8, 8, 8, 24);
    m_column->setSpacing(4);
    m_column->addStretch(1);
    scroll->setWidget(m_listContent);
    m_list = scroll;
    m_body->addWidget(scroll);
}

void AccountListPage::clearList()
{
    // The last item is the stretch, so the loop stops at one. The layout item is deleted here, but
    // the tile lives until the event loop runs and can still be found as a child until then.
    while (m_column->count() > 1) {
        QLayoutItem *item = m_column->takeAt(0);
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

void AccountListPage::addTile(QWidget *tile)
{
    tile->setParent(m_listContent);
    // With two tiles the count is 3, so the new tile goes in at index 2, just before the stretch.
    m_column->insertWidget(m_column->count() - 1, tile);
}

void AccountListPage::showBody(QWidget *body)
{
    if (m_body->indexOf(body) < 0)
        m_body->addWidget(body);
    m_body->setCurrentWidget(body);
    // Bodies other than the list are made for each state; drop the old ones.
    for (int i = m_body->count() - 1; i >= 0; --i) {
        QWidget *other = m_body->widget(i);
        if (other != body && other != m_list) {
            // removeWidget does not delete the body. deleteLater lets a body be replaced from
            // inside its own signal handler.
            m_body->removeWidget(other);
            other->deleteLater();
        }
    }
}

QLabel *selectableLabel(const QString &text, QWidget *parent, bool title)
{
    auto *label = new QLabel(text, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (title) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

} // namespace halvane
