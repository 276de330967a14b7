// The window's stored layout: every component with its kind, parent, place, size, font, colour,
// caption, tab order and visibility, at 96 pixels per inch. Places are relative to the parent's
// client area.
#include <QApplication>
#include <QPalette>

#include "log/record_rules.h"
#include "platform/controls/appearance.h"
#include "platform/controls/bit_btn.h"
#include "platform/controls/db_grid.h"
#include "platform/controls/db_navigator.h"
#include "platform/controls/edit.h"
#include "platform/controls/glyph.h"
#include "platform/controls/image.h"
#include "platform/controls/label.h"
#include "platform/controls/panel.h"
#include "platform/controls/speed_button.h"
#include "ui/forunit.h"

namespace tavrin::ui {

namespace {

using namespace platform;

template <class T>
T* place(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(left, top, width, height);
    return control;
}

TLabel* label(QWidget* parent, const char* name, int left, int top, int width, int height,
              const char* caption) {
    auto* l = place<TLabel>(parent, name, left, top, width, height);
    l->setCaption(QString::fromUtf8(caption));
    return l;
}

TEdit* edit(QWidget* parent, const char* name, int left, int top, int width, int height,
            const char* text) {
    auto* e = place<TEdit>(parent, name, left, top, width, height);
    e->setText(QString::fromUtf8(text));
    return e;
}

}  // namespace

void Tforform::createComponents() {
    const QString arial = QStringLiteral("Arial");
    const QIcon sigma = glyphIcon(QStringLiteral(":/sigma.xpm"), 2);

    // forform: left 200, top 108, outer 530 x 373, which the standard frame (4 pixels around,
    // 19 of caption) leaves a client area of 522 x 346.
    setObjectName(QStringLiteral("forform"));
    move(200, 108);
    resize(522, 346);
    setCaption(QStringLiteral("Registering av uttavrin og dødfisk"));
    setColor(QApplication::palette().color(QPalette::Button));
    setFont(makeFont(arial, 13));
    setWindowIcon(QIcon(QStringLiteral(":/icon.xpm")));
    setKeyPreview(true);

    // Panel1: aligned to the top, height 57; Arial 11 bold grey.
    Panel1 = place<TPanel>(this, "Panel1", 0, 0, 522, 57);
    setAlign(*Panel1, Align::Top);
    Panel1->setFont(makeFont(arial, 11, true));
    setFontColor(*Panel1, colors::kGray);

    Image1 = place<TImage>(Panel1, "Image1", 4, 4, 33, 33);
    Image1->setPicture(QPixmap(QStringLiteral(":/icon.xpm")));
    //                        name       left top  w   h   caption
    Label1 = label(Panel1, "Label1", 202, 32, 12, 14, "F4");
    Label2 = label(Panel1, "Label2", 312, 32, 12, 14, "F3");
    Label3 = label(Panel1, "Label3", 346, 32, 19, 14, "Esc");
    Label4 = label(Panel1, "Label4", 230, 32, 35, 14, "Delete");
    Label5 = label(Panel1, "Label5", 276, 32, 12, 14, "F2");

    VisSumKnapp = place<TSpeedButton>(Panel1, "VisSumKnapp", 424, 8, 25, 25);
    VisSumKnapp->setFlat(true);
    VisSumKnapp->setGroupIndex(1, true);
    VisSumKnapp->setGlyph(sigma);
    VisSumKnapp->setOnClick([this] { VisSumKnappClick(); });

    Label10 = label(Panel1, "Label10", 430, 33, 12, 14, "F9");

    DBNavigator1 = place<TDBNavigator>(Panel1, "DBNavigator1", 48, 8, 360, 25);
    DBNavigator1->setFlat(true);
    DBNavigator1->setDataSource(forsource);

    // DBGrid1: fills the client area between the panels (215 high at the stored size).
    DBGrid1 = place<TDBGrid>(this, "DBGrid1", 0, 57, 522, 215);
    setAlign(*DBGrid1, Align::Client);
    DBGrid1->setFont(makeFont(arial, 13));
    DBGrid1->setTitleFont(makeFont(arial, 12, true), colors::kMaroon);
    DBGrid1->setDataSource(forsource);

    // SumPanel: aligned to the bottom, height 74, hidden at start; Arial 13 bold.
    SumPanel = place<TPanel>(this, "SumPanel", 0, 272, 522, 74);
    setAlign(*SumPanel, Align::Bottom);
    SumPanel->setFont(makeFont(arial, 13, true));
    SumPanel->setVisible(false);

    //                        name       left top  w    h   caption
    Label6 = label(SumPanel, "Label6", 16, 8, 105, 16, "fra og med dato:");
    Label7 = label(SumPanel, "Label7", 24, 40, 100, 16, "til og med dato:");
    Label8 = label(SumPanel, "Label8", 312, 40, 30, 16, "sum:");
    Label9 = label(SumPanel, "Label9", 248, 8, 96, 16, "kar nr. (0=alle):");
    for (TLabel* l : {Label6, Label7, Label8, Label9}) l->setVerticallyCentred(true);

    //                    name   left top  w   h   text
    fra = edit(SumPanel, "fra", 128, 8, 65, 24, "01.01.98");
    til = edit(SumPanel, "til", 128, 40, 65, 24, "31.12.98");
    sum = edit(SumPanel, "sum", 352, 40, 89, 24, "0");
    setBackground(*sum, colors::kYellow);
    sum->setTabStop(false);
    kar = edit(SumPanel, "kar", 352, 8, 89, 24, "0");

    SumKnapp = place<TBitBtn>(SumPanel, "SumKnapp", 448, 8, 67, 57);
    SumKnapp->setCaption(QStringLiteral("summer"));
    SumKnapp->setGlyph(sigma);
    SumKnapp->setOnClick([this] { SumKnappClick(); });

    // Tab order: Panel1 (the navigator takes no focus), DBGrid1, then SumPanel's fra, til, kar,
    // sum (no tab stop) and SumKnapp.
    setTabOrder(DBGrid1, fra);
    setTabOrder(fra, til);
    setTabOrder(til, kar);
    setTabOrder(kar, sum);
    setTabOrder(sum, SumKnapp);

    // fortable: the record rules on its new-record and before-post events.
    log::attachRecordRules(*fortable);

    setOnShow([this] { FormShow(); });
    setOnClose([this](CloseAction& action) { FormClose(action); });
    setOnKeyDown([this](std::uint16_t& key, ShiftState shift) { FormKeyDown(key, shift); });
}

}  // namespace tavrin::ui
