#include "window_fixture.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

#include "log/feed_log.h"
#include "platform/data/field.h"
#include "platform/data/format_settings.h"
#include "platform/data/table.h"

namespace tavrin::ui::testing {
namespace {

// The application the window tests run under, ended after the last test.
class WindowEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "ui_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<platform::TApplication>(argc, argv);
        app_->setTitle(QStringLiteral("Tavrin og dødfisk"));
        platform::SetFormatSettings(platform::NorwegianFormatSettings());
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<platform::TApplication> app_;
};

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

}  // namespace

void createDemoLog(const QString& directory, int rows) {
    const QStringList args{"create", "--demo", "--rows", QString::number(rows), directory};
    QProcess tool;
    tool.start(QStringLiteral(TAVRIN_TOOL), args);
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

std::vector<QStringList> rowsOnDisk(const QString& directory) {
    log::FeedLog log;
    platform::TTable& table = log.fortable;
    table.SetDatabaseName(directory);
    table.Open();
    std::vector<QStringList> rows;
    for (table.First(); !table.Eof(); table.Next()) {
        QStringList row;
        for (platform::TField* f : table.Fields()) row << f->DisplayText();
        rows.push_back(row);
    }
    table.Close();
    return rows;
}

void WindowTest::SetUp() {
    previousDirectory = QDir::currentPath();
    QDir::setCurrent(directory());
    auto* app = platform::TApplication::instance();
    app->setErrorReport([this](const QString& text) { reports << text; });
    app->setConfirm([this](const QString& question) {
        questions << question;
        return true;
    });
}

void WindowTest::TearDown() {
    if (form) {
        form->close();
        form.reset();
    }
    auto* app = platform::TApplication::instance();
    app->setErrorReport({});
    app->setConfirm({});
    QDir::setCurrent(previousDirectory);
}

void WindowTest::makeForm() {
    form = std::make_unique<Tforform>();
    // Never the farm's own fixed directory: another test may map drive P: for a while (under
    // wine the drives are the prefix's, shared by the tests running at once), and a PC that
    // runs the tests may have one.
    form->feedLog().setFixedDirectory(QDir(directory()).filePath("no-fixed-directory"));
}

void WindowTest::showWindow() {
    makeForm();
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
}

QWidget* WindowTest::focus() const {
    QWidget* w = QApplication::focusWidget();
    return w != nullptr ? w : form.get();
}

void WindowTest::key(Qt::Key k, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(focus(), k, modifiers);
}

void WindowTest::type(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(focus(), c.toLatin1());
            continue;
        }
        // A letter beyond ASCII comes as a key without a code of its own that carries its text,
        // the way a national or composed key arrives.
        QTest::sendKeyEvent(QTest::Press, focus(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, focus(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void WindowTest::click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

}  // namespace tavrin::ui::testing
