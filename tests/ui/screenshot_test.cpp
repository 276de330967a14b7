// A picture of the window on the demo log with the sum panel shown, for a person to look at:
// <build>/screenshots/forform.png.
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTest>

#include "platform/controls/speed_button.h"
#include "window_fixture.h"

namespace tavrin::ui {
namespace {

class Screenshot : public testing::WindowTest {};

TEST_F(Screenshot, WindowOnTheDemoLogWithTheSumPanel) {
    testing::createDemoLog(directory(), 500);
    ASSERT_TRUE(QFile::exists(directory() + "/for.mdx"));
    showWindow();
    key(Qt::Key_F9);
    ASSERT_TRUE(form->VisSumKnapp->down());
    const QString folder = QStringLiteral(TAVRIN_BUILD_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QPixmap picture = form->grab();
    EXPECT_EQ(picture.size(), QSize(522, 346));
    EXPECT_TRUE(picture.save(folder + "/forform.png"));
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
}

}  // namespace
}  // namespace tavrin::ui
