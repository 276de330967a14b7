// The main window on a small log in a directory of its own, shown headless, with the error
// report and the delete question replaced by recorders. Keys and clicks go where a user's would:
// keys to the focused control, clicks to the control under the pointer.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/controls/application.h"
#include "support/files.h"
#include "support/temp_directory.h"
#include "ui/forunit.h"

// Texts in test failures as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tavrin::ui::testing {

// The rows of the log in the directory, read afresh from disk in DATO order, as texts.
std::vector<QStringList> rowsOnDisk(const QString& directory);

// Makes the demo log in the directory with tavrin-tool.
void createDemoLog(const QString& directory, int rows);

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The window on the log of the current test's directory, not yet shown.
    void makeForm();
    // Shows the window on the log of the current test's directory (after createLog()).
    void showWindow();
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void type(const QString& text);
    void click(QWidget* widget);
    QWidget* focus() const;
    // The test's directory, which is the current one while the test runs.
    QString directory() const { return QString::fromStdString(dir.string()); }

    support::TempDirectory dir{"tavrin-window"};
    QString previousDirectory;
    std::unique_ptr<Tforform> form;
    QStringList reports;
    QStringList questions;
};

}  // namespace tavrin::ui::testing
