// What a user sees of the desktop around the window: Qt's own dialogs and menus in Bokmål, the
// delete question as the standard question asks it, captions that fit their labels in the font
// the window really uses, and the title bar showing the caption as it is.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainterPath>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "platform/controls/db_grid.h"
#include "platform/controls/db_navigator.h"
#include "platform/controls/edit.h"
#include "platform/controls/label.h"
#include "platform/data/table.h"
#include "window_fixture.h"

namespace tavrin::ui {
namespace {

using platform::NavigateButton;

class DesktopTexts : public testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        support::copyFixtureLog(dir.path());
        showWindow();
    }

    // Runs answer on the message box that start opens, once it is up.
    static void whileMessageBoxIsUp(const std::function<void()>& start,
                                    const std::function<void(QMessageBox&)>& answer) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = true;
            answer(*box);
            if (box->isVisible()) box->reject();
        });
        start();
        EXPECT_TRUE(seen);
    }

    static QStringList buttonTexts(const QMessageBox& box) {
        QStringList texts;
        for (QAbstractButton* b : box.buttons()) texts << b->text();
        texts.sort();
        return texts;
    }
};

TEST_F(DesktopTexts, DeleteQuestionIsInBokmaalWithOkAsDefaultAndEnterDeletes) {
    platform::TApplication::instance()->setConfirm({});  // the real message box
    const auto rowsBefore = testing::rowsOnDisk(directory()).size();
    whileMessageBoxIsUp([&] { click(form->DBNavigator1->button(NavigateButton::Delete)); },
                        [](QMessageBox& box) {
                            EXPECT_EQ(box.windowTitle(), QString::fromUtf8("Tavrin og dødfisk"));
                            EXPECT_EQ(box.text(), QString::fromUtf8("Slette posten?"));
                            EXPECT_EQ(buttonTexts(box), QStringList({"Avbryt", "OK"}));
                            ASSERT_NE(box.defaultButton(), nullptr);
                            EXPECT_EQ(box.defaultButton()->text(), "OK");
                            QTest::keyClick(&box, Qt::Key_Return);
                        });
    EXPECT_EQ(testing::rowsOnDisk(directory()).size(), rowsBefore - 1);
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
}

TEST_F(DesktopTexts, StandardButtonsOfMessageBoxesAreInBokmaal) {
    struct Case {
        QMessageBox::StandardButtons buttons;
        QStringList texts;
    };
    const Case cases[] = {
        {QMessageBox::Ok, {"OK"}},
        {QMessageBox::Ok | QMessageBox::Cancel, {"Avbryt", "OK"}},
        {QMessageBox::Yes | QMessageBox::No, {"&Ja", "&Nei"}},
        {QMessageBox::Save | QMessageBox::Discard | QMessageBox::Close,
         {"Forkast", "Lagre", "Lukk"}},
        {QMessageBox::Retry | QMessageBox::Ignore | QMessageBox::Abort,
         {"Avbryt", "Ignorer", "Prøv igjen"}},
    };
    for (const Case& c : cases) {
        QMessageBox box(QMessageBox::Question, "", "?", c.buttons, form.get());
        QStringList expected = c.texts;
        expected.sort();
        EXPECT_EQ(buttonTexts(box), expected);
    }
}

TEST_F(DesktopTexts, ErrorReportOfTheApplicationHasAnOkButtonAndTheApplicationTitle) {
    platform::TApplication::instance()->setErrorReport({});  // the real message box
    whileMessageBoxIsUp([&] { key(Qt::Key_F3); },            // a post while browsing: refused
                        [](QMessageBox& box) {
                            EXPECT_EQ(box.windowTitle(), QString::fromUtf8("Tavrin og dødfisk"));
                            EXPECT_EQ(buttonTexts(box), QStringList({"OK"}));
                            QTest::keyClick(&box, Qt::Key_Return);
                        });
}

TEST_F(DesktopTexts, ContextMenuOfTextBoxesIsInBokmaal) {
    std::unique_ptr<QMenu> menu(form->fra->createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text().section('\t', 0, 0);
    EXPECT_EQ(texts, QStringList({"&Angre", "&Gjør om", "Klipp u&t", "&Kopier", "&Lim inn", "Slett",
                                  "Merk alt"}));
}

TEST_F(DesktopTexts, EveryCaptionFitsItsLabelInTheFontTheWindowUses) {
    std::vector<const platform::TLabel*> labels;
    for (const QLabel* l : form->findChildren<QLabel*>())
        if (auto* label = dynamic_cast<const platform::TLabel*>(l)) labels.push_back(label);
    ASSERT_EQ(labels.size(), 10u);
    for (const platform::TLabel* label : labels) {
        const std::string name = label->objectName().toStdString();
        const QFont font = label->font();
        // A face of Arial's widths; in any other the captions are cut.
        const QString family = QFontInfo(font).family();
        EXPECT_TRUE(family == "Arial" || family == "Liberation Sans")
            << name << ": " << family.toStdString();
        // The caption is drawn from the label's left edge. Its outline must end inside the
        // stored width, give or take the anti-aliased edge of its last pixel: the layout was
        // measured in whole pixels, the outlines are not. Measured in the face's own widths,
        // not as a font engine hints them (each engine rounds them to pixels in its own way).
        QFont design = font;
        design.setHintingPreference(QFont::PreferNoHinting);
        QPainterPath outline;
        outline.addText(0, 0, design, label->text());
        EXPECT_GE(outline.boundingRect().left(), 0.0) << name;
        EXPECT_LT(outline.boundingRect().right(), label->width() + 1.0)
            << name << " «" << label->text().toStdString() << "» in " << family.toStdString();
        EXPECT_LE(QFontMetrics(font).height(), label->height()) << name;
    }
}

// The title the window system shows: run under a real X server (xvfb-run), where the title bar
// text is the window's _NET_WM_NAME as the window manager reads it. There is no window manager
// to make the window active, so it is only shown.
class TitleBar : public testing::WindowTest {};

TEST_F(TitleBar, ShowsTheCaptionExactly) {
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server; ctest runs this under xvfb-run";
    support::copyFixtureLog(dir.path());
    makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(form->winId()), "-notype", "_NET_WM_NAME"});
    ASSERT_TRUE(xprop.waitForFinished(10000));
    const QString shown = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    EXPECT_EQ(shown, QString::fromUtf8("_NET_WM_NAME = \"Registering av uttavrin og dødfisk\""));
    EXPECT_EQ(platform::TApplication::instance()->title(), QString::fromUtf8("Tavrin og dødfisk"));
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
}

// The program's own window on a desktop's task bar: its class is the application title and its
// instance the name of the menu entry "Tavrin og dødfisk" (tavrin.desktop), by which a task bar
// groups and names it; the title bar shows the caption.
TEST_F(TitleBar, TheProgramsWindowIsNamedForTheTaskBarByItsMenuEntry) {
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server; ctest runs this under xvfb-run";
    QProcess program;
    program.setWorkingDirectory(directory());
    program.start(QStringLiteral(TAVRIN_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString caption = QString::fromUtf8("Registering av uttavrin og dødfisk");
    auto run = [](const QString& command, const QStringList& args) {
        QProcess process;
        process.start(command, args);
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    // The top-level window whose title is the caption, among all the display holds.
    QString shown;
    for (int tries = 0; tries < 200 && shown.isEmpty(); ++tries) {
        QTest::qWait(50);
        static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
        for (const auto& window : id.globalMatch(run("xwininfo", {"-root", "-children"}))) {
            const QString properties =
                run("xprop", {"-id", window.captured(), "-notype", "_NET_WM_NAME", "WM_CLASS"});
            if (properties.contains("_NET_WM_NAME = \"" + caption + "\"")) shown = properties;
        }
    }
    program.kill();
    program.waitForFinished(10000);
    // (xprop writes the class's UTF-8 bytes beyond ASCII in octal.)
    EXPECT_TRUE(shown.contains(R"(WM_CLASS = "tavrin", "Tavrin og d\303\270dfisk")"))
        << shown.toStdString();
}

}  // namespace
}  // namespace tavrin::ui
