/*
 * Implements the rows that settings sections are put together from: titles, dividers, switches,
 * clickable actions and sliders, along with the settings icons. The rows store no settings
 * themselves; a section pushes values in through setters and hears about user input through a
 * handler or action. A switch goes back to its old state after a click until its owner calls
 * setChecked(), whereas a slider keeps the position the user gave it and then reports the value.
 * Icon and subtitle labels are created hidden and appear once they have something to show.
 */
#include "settings/ui/settings_rows.h"

#include "core/ui/accessible_roles.h"

#include "shell/ui/window/svg_icon.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

// Outside the namespace: the resource's initialiser is a global function.
static void initSettingsIconResources()
{
    // Registers the compiled icons by hand, as Qt requires for resources that end up in a static
    // library. settingsIcon() calls this before its first lookup.
    Q_INIT_RESOURCE(settings_icons);
}

namespace halvane {

namespace {

QLabel *subtitleLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // A clicked link is only announced through the label's linkActivated signal; the label does
    // not open it by itself.
    label->setOpenExternalLinks(false);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->hide();
    return label;
}

QLabel *iconLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(24, 24);
    // A layout gives no room to a hidden widget, so a row without an icon has no gap before its
    // title.
    label->hide();
    return label;
}

void showIcon(QLabel *label, const QIcon &icon)
{
    // Rendered for the label's device pixel ratio to stay sharp on high-density screens: at a
    // ratio of 2, the 22 by 22 icon is drawn with up to 44 by 44 pixels. The ratio is read once,
    // when the icon is set.
    label->setPixmap(icon.pixmap(QSize(22, 22), label->devicePixelRatioF()));
    label->setVisible(!icon.isNull());
}

// An empty text hides the label, so the title is centred in the row with no blank line under it.
void showSubtitle(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

SettingsSectionTitle::SettingsSectionTitle(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    QFont font = this->font();
    font.setBold(true);
    // Scales the inherited size instead of fixing one, so the title follows the application font:
    // 10 points become 11.
    font.setPointSizeF(font.pointSizeF() * 1.1);
    setFont(font);
    setForegroundRole(QPalette::Link);
    setContentsMargins(16, 16, 16, 4);
    setAccessibleName(text);
}

SettingsDivider::SettingsDivider(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Plain);
    setForegroundRole(QPalette::Mid);
}

SettingsSwitchRow::SettingsSwitchRow(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_icon(iconLabel(this))
    , m_title(new QLabel(title, this))
    , m_subtitle(subtitleLabel(this))
    , m_switch(new QCheckBox(this))
{
    m_title->setWordWrap(true);
    // The checkbox has no text of its own, as the title is a separate label, so a screen reader
    // needs the name set here. setTitle() has to keep the two in step.
    m_switch->setAccessibleName(title);
    m_switch->setEnabled(false);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // Listens to clicked and not toggled, because setChecked() does not emit clicked; neither the
    // reset below nor an owner's update can call the handler again. For a switch that is off, a
    // click arrives as true, the box goes back to off, and the handler gets true. It turns on only
    // when the owner calls setChecked(true), so a refused or failed change needs no undoing.
    connect(m_switch, &QCheckBox::clicked, this, [this](bool checked) {
        // The row shows what the state says, not what was clicked.
        m_switch->setChecked(!checked);
        if (m_handler)
            m_handler(checked);
    });
}

void SettingsSwitchRow::setTitle(const QString &title)
{
    m_title->setText(title);
    m_switch->setAccessibleName(title);
}

void SettingsSwitchRow::setSubtitle(const QString &subtitle)
{
    showSubtitle(m_subtitle, subtitle);
    m_switch->setAccessibleDescription(subtitle);
}

void SettingsSwitchRow::setChecked(bool checked)
{
    m_switch->setChecked(checked);
}

bool SettingsSwitchRow::isChecked() const
{
    return m_switch->isChecked();
}

void SettingsSwitchRow::setHandler(std::function<void(bool)> handler)
{
    m_handler = std::move(handler);
    // An empty handler turns the switch off again, so passing one is how an owner makes the row
    // read-only.
    m_switch->setEnabled(static_cast<bool>(m_handler));
}

QString SettingsSwitchRow::title() const
{
    return m_title->text();
}

QString SettingsSwitchRow::subtitle() const
{
    // isVisible() is false while the page itself is not shown, so the text is tested as well; a
    // subtitle can be read before the row is on screen.
    return m_subtitle->isVisible() || !m_subtitle->text().isEmpty() ? m_subtitle->text() : QString();
}

SettingsActionRow::SettingsActionRow(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_icon(iconLabel(this))
    , m_title(new QLabel(title, this))
    , m_subtitle(subtitleLabel(this))
{
    // A plain QWidget takes no keyboard focus by default; without this keyPressEvent() would not
    // be reached by tabbing to the row.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    // Pressed by a click or Enter/Space, so a button to assistive technology too.
    exposeAsButton(this, [this] { trigger(); });
    // Unwrapped: a wrapping label beside the stretch below would get only its narrowest width.
    m_title->setWordWrap(false);
    m_head = new QHBoxLayout;
    m_head->setContentsMargins(0, 0, 0, 0);
    m_head->addWidget(m_title);
    // The stretch keeps the title at the left and is the item addHelpButton() inserts its button
    // in front of.
    m_head->addStretch(1);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 8, 16, 8);
    outer->setSpacing(12);
    outer->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addLayout(m_head);
    column->addWidget(m_subtitle);
    outer->addLayout(column, 1);
    showSubtitle(m_subtitle, subtitle);
}

void SettingsActionRow::setSubtitle(const QString &subtitle)
{
    showSubtitle(m_subtitle, subtitle);
    setAccessibleDescription(subtitle);
}

QString SettingsActionRow::title() const
{
    return m_title->text();
}

QString SettingsActionRow::subtitle() const
{
    return m_subtitle->text();
}

// The one way to the action for mouse, keyboard and assistive technology alike; without an action
// it does nothing.
void SettingsActionRow::trigger()
{
    if (m_action)
        m_action();
}

// The action must be callable, since it is run without a check, unlike the row's own. The button
// handles its own clicks, so pressing it does not trigger the row as well.
QPushButton *SettingsActionRow::addHelpButton(const QString &accessibleName, std::function<void()> action)
{
    auto *button = new QPushButton(QStringLiteral("?"), this);
    button->setFlat(true);
    button->setFixedSize(24, 24);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    // Index 0 is the title and index 1 the stretch, so the button lands right after the title. A
    // second button would go before the first.
    m_head->insertWidget(1, button);
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    return button;
}

void SettingsActionRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts on release and only inside the row, so a press can be cancelled by dragging off before
    // letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        trigger();
    QWidget::mouseReleaseEvent(event);
}

void SettingsActionRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        trigger();
        // Returning here leaves the event accepted, so the key does not travel on to a parent;
        // other keys go to the base class, which lets them pass.
        return;
    }
    QWidget::keyPressEvent(event);
}

// The slider itself counts whole steps from 0 to `divisions`, and valueAt() turns a step into a
// value. From 10 to 50 in 4 divisions the step is 10, so position 3 means 40. `divisions` must be
// above zero because the range is divided by it.
SettingsSliderRow::SettingsSliderRow(
    const QString &caption, double minimum, double maximum, int divisions, QWidget *parent)
    : QWidget(parent)
    , m_caption(new QLabel(caption, this))
    , m_label(new QLabel(this))
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_minimum(minimum)
    , m_step((maximum - minimum) / divisions)
    , m_value(minimum)
{
    m_slider->setRange(0, divisions);
    m_slider->setAccessibleName(caption);
    m_label->setMinimumWidth(40);
    auto *line = new QHBoxLayout;
    line->addWidget(m_slider, 1);
    line->addWidget(m_label);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 4);
    column->addWidget(m_caption);
    column->addLayout(line);
    // By default a QSlider reports each position while it is dragged, so the handler may run many
    // times in one drag and should be cheap.
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        const double value = valueAt(position);
        if (value == m_value)
            return;
        m_value = value;
        m_label->setText(label());
        if (m_handler)
            m_handler(value);
    });
    // No signal has fired yet, so the label for the starting value, the minimum, has to be written
    // here.
    m_label->setText(label());
}

double SettingsSliderRow::valueAt(int position) const
{
    return m_minimum + position * m_step;
}

// Shows a value without telling the handler. The exact value is kept even when it falls between
// steps: with 10 to 50 in 4 divisions, 37 puts the slider at position 3 while value() stays 37 and
// the label reads "37".
void SettingsSliderRow::setValue(double value)
{
    m_value = value;
    // Without the blocker, moving the slider would run the valueChanged handler, which in that
    // example would replace 37 with 40 and report it as a user's change.
    const QSignalBlocker block(m_slider);
    m_slider->setValue(int(std::lround((value - m_minimum) / m_step)));
    m_label->setText(label());
}

double SettingsSliderRow::value() const
{
    return m_value;
}

QString SettingsSliderRow::label() const
{
    // Halves round away from zero, so neighbouring steps can share a label: 1.5 and 2 both show
    // "2".
    return QString::number(std::llround(m_value));
}

SettingsActionRow *layOutSingleActionSection(QWidget *section, const QString &sectionTitle,
    const QString &rowTitle, const QString &subtitle, std::function<void()> action)
{
    // The section must not have a layout yet, as a widget takes only one. The section owns the
    // title and the row, so the returned pointer is valid only as long as the section keeps the
    // row.
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SettingsSectionTitle(sectionTitle, section));
    auto *row = new SettingsActionRow(rowTitle, subtitle, section);
    row->setAction(std::move(action));
    layout->addWidget(row);
    return row;
}

void SettingsSwitchRow::setIcon(const QIcon &icon)
{
    showIcon(m_icon, icon);
}

void SettingsActionRow::setIcon(const QIcon &icon)
{
    showIcon(m_icon, icon);
}

QIcon settingsIcon(const QString &name)
{
    // A static initialiser runs once, so the icons are registered on the first call and later
    // calls go straight to the lookup.
    static const bool loaded = (initSettingsIconResources(), true);
    Q_UNUSED(loaded);
    return svgFileIcon(QStringLiteral(":/icons/settings/") + name + QStringLiteral(".svg"));
}

} // namespace halvane
