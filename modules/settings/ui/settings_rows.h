#pragma once

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QWidget>

#include <functional>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QSlider;

namespace halvane {

// The rows every settings section is made of.

// The title row of a section, inset 16 from the left and the top.
class SettingsSectionTitle : public QLabel
{
    Q_OBJECT
public:
    explicit SettingsSectionTitle(const QString &text, QWidget *parent = nullptr);
};

// A thin line between sections.
class SettingsDivider : public QFrame
{
    Q_OBJECT
public:
    explicit SettingsDivider(QWidget *parent = nullptr);
};

// Title, optional subtitle and a switch. A row without a handler is shown disabled.
class SettingsSwitchRow : public QWidget
{
    Q_OBJECT
public:
    SettingsSwitchRow(const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    void setChecked(bool checked);
    bool isChecked() const;
    // The handler hears what the user asked for; the row shows what setChecked() says.
    void setHandler(std::function<void(bool)> handler);
    // The leading icon; none until set.
    void setIcon(const QIcon &icon);
    QString title() const;
    QString subtitle() const;
    QCheckBox *toggle() const { return m_switch; }

private:
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_subtitle;
    QCheckBox *m_switch;
    std::function<void(bool)> m_handler;
};

// Title and optional subtitle; a click runs the action.
class SettingsActionRow : public QWidget
{
    Q_OBJECT
public:
    SettingsActionRow(const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);

    void setSubtitle(const QString &subtitle);
    QString title() const;
    QString subtitle() const;
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    void trigger();
    void setIcon(const QIcon &icon);
    // A small button beside the title (the certificate help).
    QPushButton *addHelpButton(const QString &accessibleName, std::function<void()> action);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_subtitle;
    QHBoxLayout *m_head;
    std::function<void()> m_action;
};

// A caption above a slider from minimum to maximum in `divisions` steps; the label shows the
// value as the nearest whole number.
class SettingsSliderRow : public QWidget
{
    Q_OBJECT
public:
    SettingsSliderRow(
        const QString &caption, double minimum, double maximum, int divisions, QWidget *parent = nullptr);

    void setValue(double value);
    double value() const;
    void setHandler(std::function<void(double)> handler) { m_handler = std::move(handler); }
    QSlider *slider() const { return m_slider; }
    QString label() const;

private:
    double valueAt(int position) const;
    QLabel *m_caption;
    QLabel *m_label;
    QSlider *m_slider;
    double m_minimum;
    double m_step;
    double m_value;
    std::function<void(double)> m_handler;
};

// Lays the section out as its title and one action row running `action`; gives the row.
SettingsActionRow *layOutSingleActionSection(QWidget *section, const QString &sectionTitle,
    const QString &rowTitle, const QString &subtitle, std::function<void()> action);

// One of the settings' own icons (":/icons/settings/<name>.svg"), drawn as it is.
QIcon settingsIcon(const QString &name);

} // namespace halvane
