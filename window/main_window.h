// The program's one window: three input fields, Calculate, three result fields, the megapixel
// caption, the photo box and Load photo. The handlers only move texts between the fields and
// the calculation; every one of them is connected through Guarded().
#pragma once

#include "separators.h"
#include "ui_main_window.h"

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(const velmora::Separators &separators = velmora::ReadLocaleSeparators(),
                    QWidget *parent = nullptr);

    // Puts the megapixel caption of the initial pixel texts in place; runs once, before the
    // window is first shown.
    void FormCreate();
    // Calculate: the four report texts into Edit4, Edit5, Edit6 and Label6, each as it is made.
    void Button1Click();
    // Load photo: asks for a file and loads it; Cancel leaves everything as it was.
    void Button2Click();
    // Shows the photo and writes its pixel size into Edit2 and Edit3; a failure keeps the
    // previous picture and texts. The dialog, a drop and the command line all end here.
    void LoadPhotoFile(const QString &fileName);
    // As if fileName were chosen in the dialog, but loaded once the caller has returned to the
    // event loop (a drop must not hold the application it came from; a file given at start
    // loads over the shown window), through the error box's guard.
    void LoadPhotoLater(const QString &fileName);

    // The file dialog while it is shown, else null. Each use makes a new one, so nothing of the
    // last one (its completion popup above all) can stay on screen and take the next click.
    QPointer<QFileDialog> OpenDialog1;

    const velmora::Separators &separators() const { return m_separators; }

protected:
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void applyArialSize();
    QString askForFileName();

    Ui::TForm1 ui;
    velmora::Separators m_separators;
    QString m_fileName; // the dialog's file name: empty until a file is chosen
};

// The outer window's top-left corner for a window of the given client size: centred on the
// whole primary screen, cutting toward zero, so the frame sits slightly right of and below the
// exact centre.
QPoint StartPosition(const QRect &screen, const QSize &client);
