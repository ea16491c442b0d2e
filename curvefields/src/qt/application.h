#pragma once
// The application object: it catches every error that leaves an event handler and shows
// it in the one error box, so that no exception crosses Qt's event loop.

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <functional>

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// The text of the error box for an error's message (FieldGrid::ErrorBoxText).
QString ErrorBoxText(const QString& message);

// Shows the error box. Returns when the user chooses OK; Cancel or closing the box ends
// the program at once with exit status 0.
void ShowError(const QString& message);

// Asks, in a box like the error box, whether to overwrite another program's change to the
// settings file (FieldGrid::ChangedFileQuestion): true for Yes; No, the default, and
// closing the box keep the change.
bool AskToOverwrite(const QString& question);

// Runs a handler; an error that leaves it goes to the error box, and on OK the program
// goes on from where the handler stopped.
void Guarded(const std::function<void()>& handler);

// Stands in for the modal boxes, so that tests never block: gets caption and text and
// answers QMessageBox::Ok or QMessageBox::Cancel for the error box, QMessageBox::Yes or
// QMessageBox::No for the overwrite question. An empty hook restores the real boxes.
using ErrorBoxHook =
    std::function<QMessageBox::StandardButton(const QString& caption, const QString& text)>;
void SetErrorBoxHook(ErrorBoxHook hook);
