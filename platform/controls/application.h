// The application object: a QApplication whose event loop is the program's one error report.
// Every exception that leaves an event handler is caught here, before it can unwind through Qt's
// event loop, and shown in a message box with its text; the program then carries on. Tests put a
// recorder in the message box's place. The object also gives forms with key preview every key
// before the focused control sees it, and shows Qt's own texts in Bokmål.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

#include "engine/error.h"

namespace tavrin::platform {

class TApplication : public QApplication {
public:
    // Shows one error text to the user; the default is a modal message box.
    using ErrorReport = std::function<void(const QString& text)>;

    TApplication(int& argc, char** argv);

    // The running application object; nullptr when the application is not a TApplication.
    static TApplication* instance();

    // The name the taskbar and the message boxes show. Window captions are shown as they are,
    // without it.
    void setTitle(const QString& title);
    QString title() const;

    // An empty report puts the standard message box back.
    void setErrorReport(ErrorReport report);
    // The commands the report names where a table's error has room for what mends it.
    void setCures(engine::Cures cures);

    // Asks a question that is answered OK or Cancel (a message box with OK as its default button
    // unless replaced); true for OK.
    using Confirm = std::function<bool(const QString& question)>;
    void setConfirm(Confirm confirm);
    bool confirm(const QString& question);

    // The standard error report: shows the exception's text. Never throws.
    void showException(const std::exception_ptr& error) noexcept;

    bool notify(QObject* receiver, QEvent* event) override;

private:
    ErrorReport report_;
    engine::Cures cures_;
    Confirm confirm_;
};

// The question a control asks before it deletes the current row.
inline constexpr const char* kDeleteQuestion = "Slette posten?";

// The text the error report shows for an exception: what() of a std::exception (read as UTF-8),
// a table's error naming the commands given, a general sentence for anything else.
QString exceptionText(const std::exception_ptr& error, const engine::Cures& cures = {});

// Runs an event handler where Qt calls into a control of ours (an event override, a signal of a
// Qt widget). An exception goes straight to the application's error report, so that it never
// unwinds through Qt's own code on its way to the event loop. Returns false after an exception.
bool runHandler(const std::function<void()>& handler) noexcept;

}  // namespace tavrin::platform
