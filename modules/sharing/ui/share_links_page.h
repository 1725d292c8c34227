#pragma once

#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace halvane {

class SharingServices;

// "/links": the hosted links of the current profile. Loads each time it is made, and asks for a
// share-key re-wrap.
class ShareLinksPage : public QWidget
{
    Q_OBJECT

public:
    // load: false for pages whose model was filled beforehand (screenshots).
    explicit ShareLinksPage(SharingServices &services, bool load = true, QWidget *parent = nullptr);

    // The widget the body shows now.
    QWidget *bodyWidget() const;

private:
    void rebuild();

    SharingServices &m_services;
    QStackedWidget *m_body;
};

} // namespace halvane
