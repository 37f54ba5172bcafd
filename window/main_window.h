// The program's one window: three input fields, Calculate, three result fields, the megapixel
// caption, the photo box and Load photo. The handlers only move texts between the fields and
// the calculation; every one of them is connected through Guarded(). A photo loads on a thread
// of its own (background_load.h); everything else, its result included, happens on this one.
#pragma once

#include "background_load.h"
#include "separators.h"
#include "ui_main_window.h"

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include <memory>

class QShortcut;

namespace velmora {
class InputLock;
class LoadIndicator;
} // namespace velmora

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // loader reads the photos; tests put a slow or failing one in its place.
    explicit TForm1(const velmora::Separators &separators = velmora::ReadLocaleSeparators(),
                    velmora::PhotoLoader loader = velmora::LoadPhoto, QWidget *parent = nullptr);
    ~TForm1() override;

    // Puts the megapixel caption of the initial pixel texts in place; runs once, before the
    // window is first shown.
    void FormCreate();
    // Calculate: the four report texts into Edit4, Edit5, Edit6 and Label6, each as it is made.
    void Button1Click();
    // Load photo: asks for a file and loads it; Cancel leaves everything as it was.
    void Button2Click();
    // Starts loading the photo, stopping and replacing a load that runs. Once it is read
    // completely the photo is shown and its pixel size written into Edit2 and Edit3, all in one
    // go; a failure shows the error box and keeps the previous picture and texts. Meanwhile the
    // window paints and answers, Edit1-3, Calculate and Load photo take no input, and after
    // 150 ms a bar in the picture box shows how far the reader is. The dialog, a drop and the
    // command line all end here.
    void LoadPhotoFile(const QString &fileName);
    // As if fileName were chosen in the dialog, but loaded once the caller has returned to the
    // event loop (a drop must not hold the application it came from; a file given at start
    // loads over the shown window), through the error box's guard.
    void LoadPhotoLater(const QString &fileName);
    // Escape, or closing the window: the running load, if any, ends and changes nothing. Its
    // reader is asked to stop; the window does not wait for it.
    void StopLoading();
    bool isLoading() const { return static_cast<bool>(m_load); }

    // The file dialog while it is shown, else null. Each use makes a new one, so nothing of the
    // last one (its completion popup above all) can stay on screen and take the next click.
    QPointer<QFileDialog> OpenDialog1;

    const velmora::Separators &separators() const { return m_separators; }

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void applyArialSize();
    QString askForFileName();
    void finishLoad(velmora::LoadOutcome outcome);

    Ui::TForm1 ui;
    velmora::Separators m_separators;
    QString m_fileName; // the dialog's file name: empty until a file is chosen
    velmora::PhotoLoader m_loader;
    std::unique_ptr<velmora::BackgroundLoad> m_load; // the running load; null when none
    velmora::InputLock *m_inputLock = nullptr;
    velmora::LoadIndicator *m_indicator = nullptr;
    QShortcut *m_escape = nullptr;
};

// The outer window's top-left corner for a window of the given client size: centred on the
// whole primary screen, cutting toward zero, so the frame sits slightly right of and below the
// exact centre.
QPoint StartPosition(const QRect &screen, const QSize &client);
