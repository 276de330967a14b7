#include "ui/forunit.h"

#include "log/feed_log.h"
#include "log/feed_sum.h"
#include "platform/controls/db_grid.h"
#include "platform/controls/db_navigator.h"
#include "platform/controls/edit.h"
#include "platform/controls/panel.h"
#include "platform/controls/speed_button.h"
#include "platform/data/data_source.h"
#include "platform/data/database_error.h"
#include "platform/data/table.h"

namespace tavrin::ui {

using platform::ShiftState;

Tforform::Tforform(QWidget* parent)
    : TForm(parent), log_(std::make_unique<log::FeedLog>()), fortable(&log_->fortable) {
    forsource = new platform::TDataSource(this);
    forsource->SetDataSet(fortable);
    createComponents();
}

Tforform::~Tforform() {
    // The controls and the data source let go of the table before it goes.
    DBGrid1->setDataSource(nullptr);
    DBNavigator1->setDataSource(nullptr);
    forsource->SetDataSet(nullptr);
}

void Tforform::FormShow() { log_->open(); }

void Tforform::FormClose(platform::CloseAction&) { log_->close(); }

void Tforform::FormKeyDown(std::uint16_t& Key, ShiftState Shift) {
    if (Shift != ShiftState()) return;
    switch (Key) {
        case platform::vk::kEscape:
            // Cancel on a closed table does nothing; the key says so, as F2, F3 and F4 do.
            if (!fortable->Active())
                throw platform::EDatabaseError(QString::fromUtf8(platform::kClosedMessage));
            fortable->Cancel();
            break;
        case platform::vk::kF2:
            fortable->Edit();
            break;
        case platform::vk::kF3:
            fortable->Post();
            break;
        case platform::vk::kF4:
            fortable->Insert();
            break;
        case platform::vk::kF9:
            VisSumKnapp->setDown(!VisSumKnapp->down());
            VisSumKnappClick();
            break;
        default:
            break;
    }
    // Key is left as it is: the focused control handles it too.
}

void Tforform::VisSumKnappClick() {
    SumPanel->setVisible(VisSumKnapp->down());
    if (!SumPanel->isHidden()) fra->setFocus();
}

void Tforform::SumKnappClick() {
    // A failed sum leaves the box as it was; its error goes to the application's report.
    sum->setText(log::feedSum(*fortable, fra->text(), til->text(), kar->text()));
}

}  // namespace tavrin::ui
