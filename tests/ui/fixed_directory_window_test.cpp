// The window opens the log in the fixed directory first, falls back to the current directory
// without a word only when that directory or its log is not there, and reports a log there that
// cannot be opened (another user holds it while its index is out of date, or it is damaged)
// instead of opening the current directory's log in its place.
//
// A folder of the test stands in for the fixed directory. Under wine the real p:\trandiko\farmer
// is used as well: drive P: is mapped to a test folder for the while by a link named p: in the
// prefix's dosdevices, as an administrator maps the shared drive.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <cstdlib>
#include <functional>

#include "engine/dbf/dbf_file.h"
#include "engine/table.h"
#include "log/feed_log.h"
#include "platform/data/table.h"
#include "window_fixture.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tavrin::ui {
namespace {

class FixedDirectoryWindow : public testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        support::copyFixtureLog(dir.path());  // the current directory's log, about 300 rows
        currentRows = static_cast<int>(testing::rowsOnDisk(directory()).size());
        folder = QDir(directory()).filePath("p/trandiko/farmer");
        fixed = folder;
    }

    void makeFixedLog() {
        ASSERT_TRUE(QDir().mkpath(folder));
        testing::createDemoLog(folder, kFixedRows);
    }
    std::string fixedTable() const { return QDir(folder).filePath("for.dbf").toStdString(); }

    void show() {
        if (form) {
            form->close();
            form.reset();
        }
        reports.clear();
        form = std::make_unique<Tforform>();
        if (fixed != QString::fromLatin1(log::kFixedDirectory))
            form->feedLog().setFixedDirectory(fixed);
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void expectFixedOpened() {
        EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
        ASSERT_TRUE(form->fortable->Active());
        EXPECT_EQ(form->fortable->DatabaseName(), fixed);
        EXPECT_EQ(form->fortable->RecordCount(), kFixedRows);
    }
    void expectCurrentOpened() {
        EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
        ASSERT_TRUE(form->fortable->Active());
        EXPECT_EQ(form->fortable->DatabaseName(), "");
        EXPECT_EQ(form->fortable->RecordCount(), currentRows);
    }
    // The fixed directory's error in the error report, and no log open in its place.
    void expectReported(const QString& part) {
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports[0].contains(part)) << reports[0].toStdString();
        EXPECT_FALSE(form->fortable->Active());
        EXPECT_EQ(form->fortable->DatabaseName(), fixed);
    }

    // The cases, each from a fixed directory that is not there.
    void fixedLogFirst() {
        makeFixedLog();
        show();
        expectFixedOpened();
    }
    void fallbackWithoutTheFixedDirectoryOrItsLog() {
        show();
        expectCurrentOpened();
        ASSERT_TRUE(QDir().mkpath(folder));  // the folder, but no log in it
        show();
        expectCurrentOpened();
    }
    void staleLogThatAnotherUserHoldsIsReported() {
        makeFixedLog();
        {
            engine::DbfFile dbf(engine::realFileSystem(), fixedTable());  // rows the index lacks
            dbf.append(dbf.blankRecord());
            dbf.append(dbf.blankRecord());
        }
        auto other =
            engine::Table::open(engine::realFileSystem(), fixedTable(), {.checkIndex = false});
        show();
        expectReported("Lukk programmet på de andre maskinene");
        form->close();
        form.reset();
    }
    void damagedLogIsReported() {
        makeFixedLog();
        QFile index(QDir(folder).filePath("for.mdx"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        index.write(QByteArray(600, '\xff'));
        index.close();
        show();
        expectReported("for.mdx");
    }

    static constexpr int kFixedRows = 5;
    QString folder;  // where the fixed directory's log lies
    QString fixed;   // the fixed directory as the window names it
    int currentRows = 0;
};

TEST_F(FixedDirectoryWindow, TheFixedDirectorysLogIsOpenedFirst) { fixedLogFirst(); }

TEST_F(FixedDirectoryWindow, WithoutTheFixedDirectoryOrItsLogTheCurrentOneIsOpenedSilently) {
    fallbackWithoutTheFixedDirectoryOrItsLog();
}

TEST_F(FixedDirectoryWindow, ALogThereThatAnotherUserHoldsWhileItsIndexIsStaleIsReported) {
    staleLogThatAnotherUserHoldsIsReported();
}

TEST_F(FixedDirectoryWindow, ADamagedLogThereIsReported) { damagedLogIsReported(); }

#ifdef _WIN32
// wine's name for a Windows path on the Unix side, or empty when not under wine.
std::string unixName(const QString& path) {
    using Convert = char*(__cdecl*)(const wchar_t*);
    auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (convert == nullptr) return {};
    const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
    char* name = convert(wide.c_str());
    if (name == nullptr) return {};
    std::string result(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

// Runs a Unix program from under wine (wine starts native programs too); true when it could.
bool runUnix(const std::wstring& commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring line = commandLine;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process))
        return false;
    ::WaitForSingleObject(process.hProcess, 10000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

// Drive P: mapped to a folder for the object's lifetime, by a link in wine's dosdevices.
class WineDriveP {
public:
    explicit WineDriveP(const QString& target) {
        const char* prefix = std::getenv("WINEPREFIX");
        const char* home = std::getenv("HOME");
        if (prefix && *prefix)
            link_ = std::string(prefix) + "/dosdevices/p:";
        else if (home && *home)
            link_ = std::string(home) + "/.wine/dosdevices/p:";
        const std::string to = unixName(target);
        if (link_.empty() || to.empty()) return;
        runUnix(L"Z:\\bin\\ln -sfn \"" + QString::fromStdString(to).toStdWString() + L"\" \"" +
                QString::fromStdString(link_).toStdWString() + L"\"");
        // (wine does not wait for a Unix program it started: the link comes when it comes.)
        for (int tries = 0; tries < 100 && !mapped_; ++tries) {
            mapped_ = ::GetDriveTypeW(L"P:\\") != DRIVE_NO_ROOT_DIR;
            if (!mapped_) ::Sleep(50);
        }
    }
    ~WineDriveP() {
        if (mapped_)
            runUnix(L"Z:\\bin\\rm -f \"" + QString::fromStdString(link_).toStdWString() + L"\"");
    }
    bool mapped() const { return mapped_; }

private:
    std::string link_;
    bool mapped_ = false;
};

TEST_F(FixedDirectoryWindow, UnderWineTheRealFixedDirectoryOnDriveP) {
    if (unixName(directory()).empty()) GTEST_SKIP() << "not under wine: drive P: is left alone";
    if (::GetDriveTypeW(L"P:\\") != DRIVE_NO_ROOT_DIR) GTEST_SKIP() << "a drive P: is there";
    const QString drive = QDir(directory()).filePath("drive-p");
    ASSERT_TRUE(QDir().mkpath(drive));
    WineDriveP mapping(drive);
    ASSERT_TRUE(mapping.mapped()) << "drive P: could not be mapped";
    fixed = QString::fromLatin1(log::kFixedDirectory);
    folder = QStringLiteral("p:/trandiko/farmer");
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"first", [this] { fixedLogFirst(); }},
        {"fallback", [this] { fallbackWithoutTheFixedDirectoryOrItsLog(); }},
        {"stale and held", [this] { staleLogThatAnotherUserHoldsIsReported(); }},
        {"damaged", [this] { damagedLogIsReported(); }},
    };
    for (const auto& [what, run] : cases) {
        SCOPED_TRACE(what);
        if (form) {
            form->close();
            form.reset();
        }
        ASSERT_TRUE(QDir(QStringLiteral("p:/trandiko")).removeRecursively());
        run();
    }
    form.reset();
}
#endif

}  // namespace
}  // namespace tavrin::ui
