#pragma once

#include "profiles/storage_profile.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <any>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace halvane {

class RootWindow;

// What a screenshot scene gets: a fresh root window of 1280×800 with every app route
// registered, in the theme being rendered. The scene sets up sample content, navigates and, for
// a dialog or a single widget, names what to capture.
struct AppServices;

class ScreenshotStage
{
public:
    // The services are the ones the root's routes were registered with.
    ScreenshotStage(RootWindow &root, AppServices &services);

    RootWindow &root() { return m_root; }
    AppServices &services() { return m_services; }
    bool dark() const;

    // Makes the profile current (none: no profile selected).
    void setProfile(const std::optional<StorageProfile> &profile);
    static StorageProfile sampleS3Profile();
    static StorageProfile sampleRcloneProfile();
    static StorageProfile sampleHostedProfile();

    // go() on the root's router.
    void navigate(const QString &location, std::any extra = {});
    // Replaces the router's page area with a widget of the scene's own (status views, parts).
    void showInPageArea(QWidget *widget);
    // A top-level widget (a dialog) drawn centred over the window in the picture.
    void captureDialog(QWidget *dialog);
    QWidget *dialog() const { return m_dialog; }

    // Puts sample records into the logs table (opened in a private folder on first use).
    static void seedSampleLogs();

private:
    RootWindow &m_root;
    AppServices &m_services;
    QPointer<QWidget> m_dialog;
};

struct ScreenshotScene
{
    // The picture's file name without ".png": the route's name ("about", "logs").
    QString name;
    std::function<void(ScreenshotStage &)> prepare;
};

// The scenes that scripts/screenshots renders; each feature adds its own.
class ScreenshotScenes
{
public:
    void add(const QString &name, std::function<void(ScreenshotStage &)> prepare);
    const QList<ScreenshotScene> &scenes() const { return m_scenes; }

private:
    QList<ScreenshotScene> m_scenes;
};

} // namespace halvane
