// The user's own regional settings, as the system holds them for that user (the Region settings
// on Windows, changed from the country's defaults; LC_TIME and LC_NUMERIC elsewhere), in the grid,
// the sum panel and the conversions: set from outside, then the window started in a process of
// its own reads them as it starts. The settings here: dates as 2010-12-17, a decimal point.
//
// Under Windows the test changes the user's settings in the registry for a while, so it runs
// alone, from a test entry of its own (tests/CMakeLists.txt); run with the others it is skipped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "log/feed_log.h"
#include "platform/controls/application.h"
#include "platform/controls/bit_btn.h"
#include "platform/controls/db_grid.h"
#include "platform/controls/edit.h"
#include "platform/data/conversions.h"
#include "platform/data/format_settings.h"
#include "platform/data/table.h"
#include "support/child_role.h"
#include "support/files.h"
#include "support/temp_directory.h"
#include "ui/forunit.h"
#include "window_fixture.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tavrin::ui {
namespace {

// The window on the log in args[0], in the settings the system gives this process; what differs
// from what the user's settings ask for goes to standard error, and the status is 1.
TAVRIN_CHILD_ROLE(WindowInTheUsersSettings) {
    int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    platform::TApplication app(argc, argv);
    QStringList reports;
    app.setErrorReport([&](const QString& text) { reports << text; });
    std::ostringstream wrong;
    auto expect = [&](const char* what, const QString& got, const QString& wanted) {
        if (got != wanted)
            wrong << what << ": «" << got.toStdString() << "», not «" << wanted.toStdString()
                  << "»\n";
    };

    const platform::TFormatSettings& settings = platform::FormatSettings();
    expect("short date format", settings.ShortDateFormat, "yyyy-MM-dd");
    expect("date separator", settings.DateSeparator, "-");
    expect("decimal separator", settings.DecimalSeparator, ".");
    try {
        expect("a date shown", platform::DateToStr(platform::StrToDate("2001-02-03")),
               "2001-02-03");
        expect("a number shown", platform::FloatToStr(platform::StrToFloat("1.5")), "1.5");
    } catch (const std::exception& e) {
        wrong << "the conversions: " << e.what() << "\n";
    }

    QDir::setCurrent(QString::fromStdString(args.at(0)));
    Tforform form;
    form.feedLog().setFixedDirectory(QDir::current().filePath("no-fixed-directory"));
    form.show();
    QApplication::setActiveWindow(&form);
    QTest::qWaitForWindowActive(&form);
    auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    auto type = [](const char* text) {  // each key to the focus, as a keyboard sends it
        for (const char* c = text; *c != 0; ++c) QTest::keyClick(QApplication::focusWidget(), *c);
    };
    const QAbstractItemModel* rows = form.DBGrid1->rowsModel();
    const int last = rows->rowCount() - 1;
    // The newest row of the log: 17 December 2010, 103.86 of feed.
    expect("the date in the grid", rows->index(last, 0).data().toString(), "2010-12-17");
    expect("the feed in the grid", rows->index(last, 2).data().toString(), "103.86");

    // A number and a date typed in the user's form are taken.
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_F2);
    type("12.5");
    key(Qt::Key_F3);
    expect("the feed typed", rows->index(last, 2).data().toString(), "12.5");
    key(Qt::Key_F4);
    key(Qt::Key_Home);
    type("2024-02-01");
    key(Qt::Key_F3);
    expect("the date typed", form.fortable->FieldByName("DATO").DisplayText(), "2024-02-01");

    // The sum panel takes the period in the user's form.
    key(Qt::Key_F9);
    form.fra->setText("2010-12-17");
    form.til->setText("2010-12-17");
    QTest::mouseClick(form.SumKnapp, Qt::LeftButton);
    expect("the sum", form.sum->text().trimmed(), "12.5");
    expect("the reports", reports.join(" | "), "");

    form.close();
    std::cerr << wrong.str();
    return wrong.str().empty() ? 0 : 1;
}

// Runs the role on a copy of the 300-row log; the failures are what the role wrote.
void expectWindowInTheUsersSettings() {
    support::TempDirectory dir("tavrin-user-settings");
    support::copyFixtureLog(dir.path());
    const std::string errors = (dir.path() / "errors.txt").string();
    auto child = support::startChild("WindowInTheUsersSettings", {dir.path().string()}, {}, errors);
    const int status = child.wait();
    EXPECT_EQ(status, 0) << support::readFile(errors);
}

#ifndef _WIN32

// The locale variables, as they were, put back when the test ends.
class LocaleVariables {
public:
    LocaleVariables() {
        for (const char* name : kNames)
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
    }
    ~LocaleVariables() {
        for (const char* name : kNames) ::unsetenv(name);
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }
    void set(const char* name, const char* value) {
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LANG", "LC_TIME", "LC_NUMERIC"};
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST(UserSettings, DatesFollowLcTimeAndNumbersLcNumeric) {
    LocaleVariables variables;
    variables.set("LC_ALL", nullptr);
    variables.set("LANG", "nb_NO.UTF-8");
    variables.set("LC_TIME", "sv_SE.UTF-8");     // 2010-12-17
    variables.set("LC_NUMERIC", "en_US.UTF-8");  // 103.86
    expectWindowInTheUsersSettings();
}

#else

// A value of the user's settings in the registry, as it was, put back when the test ends.
class UserSetting {
public:
    UserSetting(const wchar_t* name, const wchar_t* value) : name_(name) {
        wchar_t old[128];
        DWORD size = sizeof old;
        had_ = ::RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_REG_SZ, nullptr, old, &size) ==
               ERROR_SUCCESS;
        if (had_) old_ = old;
        put(value);
    }
    ~UserSetting() {
        if (had_)
            put(old_.c_str());
        else
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, name_);
    }
    UserSetting(const UserSetting&) = delete;
    UserSetting& operator=(const UserSetting&) = delete;

private:
    void put(const wchar_t* value) {
        const auto bytes = static_cast<DWORD>((std::wcslen(value) + 1) * sizeof(wchar_t));
        EXPECT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, name_, REG_SZ, value, bytes),
                  ERROR_SUCCESS);
    }
    static constexpr const wchar_t* kKey = L"Control Panel\\International";
    const wchar_t* name_;
    bool had_ = false;
    std::wstring old_;
};

TEST(UserSettings, DatesAndNumbersFollowTheUsersRegionSettings) {
    if (std::getenv("TAVRIN_USER_SETTINGS_TEST") == nullptr)
        GTEST_SKIP() << "changes the user's settings for a while: run alone by its own test entry";
    const UserSetting date(L"sShortDate", L"yyyy-MM-dd");
    const UserSetting separator(L"sDate", L"-");
    const UserSetting decimal(L"sDecimal", L".");
    expectWindowInTheUsersSettings();
}

#endif

}  // namespace
}  // namespace tavrin::ui
