#pragma once

#include <QObject>

class QApplication;

// Keeps the application's palette tinted with the accent colour: applied once, and again after
// every palette change (a switch between light and dark, a test setting a palette). The bundled
// icon theme follows the palette's appearance.
class ThemeTint : public QObject {
    Q_OBJECT
public:
    explicit ThemeTint(QApplication* application);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    QApplication* m_application;
};
