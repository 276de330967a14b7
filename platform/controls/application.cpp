#include "platform/controls/application.h"

#include <QFont>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTranslator>
#include <QWidget>

#include "platform/controls/form.h"
#include "platform/data/database_error.h"

namespace tavrin::platform {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The window layouts are measured in Arial. Where it is missing, a face of the same widths
    // (or, last, a narrow one) keeps captions inside their boxes.
    QFont::insertSubstitutions(
        QStringLiteral("Arial"),
        {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Nimbus Sans"),
         QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans Condensed")});
    // Qt's own texts (message box buttons, the context menu of text boxes) in Bokmål, from the
    // translation compiled into the program.
    auto* qtTexts = new QTranslator(this);
    if (qtTexts->load(QStringLiteral(":/i18n/qtbase_nb.qm"))) installTranslator(qtTexts);
}

TApplication* TApplication::instance() {
    return dynamic_cast<TApplication*>(QCoreApplication::instance());
}

// The title is the application's name, not its display name: Qt adds a display name to the end
// of every window title the window system gets, and a window's caption must show as it is.
void TApplication::setTitle(const QString& title) { setApplicationName(title); }

QString TApplication::title() const { return applicationName(); }

void TApplication::setErrorReport(ErrorReport report) { report_ = std::move(report); }

void TApplication::setCures(engine::Cures cures) { cures_ = std::move(cures); }

void TApplication::setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }

bool TApplication::confirm(const QString& question) {
    if (confirm_) return confirm_(question);
    return QMessageBox::question(activeWindow(), title(), question,
                                 QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok) == QMessageBox::Ok;
}

QString exceptionText(const std::exception_ptr& error, const engine::Cures& cures) {
    try {
        std::rethrow_exception(error);
    } catch (const EDatabaseError& e) {
        return e.MessageWith(cures);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Det oppstod en ukjent feil.");
    }
}

void TApplication::showException(const std::exception_ptr& error) noexcept {
    try {
        const QString text = exceptionText(error, cures_);
        if (report_) {
            report_(text);
        } else {
            QMessageBox::critical(activeWindow(), title(), text);
        }
    } catch (...) {
        // The report itself failed (out of memory); there is nothing left to show it with.
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        if (event->type() == QEvent::KeyPress && receiver->isWidgetType()) {
            auto* form = dynamic_cast<TForm*>(static_cast<QWidget*>(receiver)->window());
            // A key the form takes, or whose handler fails, does not reach the control.
            if (form != nullptr && form->keyPreview() &&
                !form->previewKey(*static_cast<QKeyEvent*>(event))) {
                return true;
            }
        }
        return QApplication::notify(receiver, event);
    } catch (...) {
        showException(std::current_exception());
        return true;
    }
}

bool runHandler(const std::function<void()>& handler) noexcept {
    try {
        handler();
        return true;
    } catch (...) {
        if (auto* app = TApplication::instance()) {
            app->showException(std::current_exception());
        }
        return false;
    }
}

}  // namespace tavrin::platform
