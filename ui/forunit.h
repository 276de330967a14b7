// The main window, forform of class Tforform: the feeding log in a grid with its navigator, the
// key hints, and the sum panel. The window owns every component on it, the table included; it
// opens the log when shown and closes it when closed, and gives the table's editing commands to
// Esc, F2, F3 and F4 and the sum panel to F9.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/controls/form.h"

namespace tavrin::platform {
class TBitBtn;
class TDataSource;
class TDBGrid;
class TDBNavigator;
class TEdit;
class TImage;
class TLabel;
class TPanel;
class TSpeedButton;
class TTable;
}  // namespace tavrin::platform

namespace tavrin::log {
class FeedLog;
}

namespace tavrin::ui {

class Tforform : public platform::TForm {
    std::unique_ptr<log::FeedLog> log_;  // the table component and its field components

  public:
    explicit Tforform(QWidget* parent = nullptr);
    ~Tforform() override;

    // Components, as the stored layout names them. Each is owned by the window.
    platform::TPanel* Panel1 = nullptr;
    platform::TImage* Image1 = nullptr;
    platform::TLabel* Label1 = nullptr;
    platform::TLabel* Label2 = nullptr;
    platform::TLabel* Label3 = nullptr;
    platform::TLabel* Label4 = nullptr;
    platform::TLabel* Label5 = nullptr;
    platform::TSpeedButton* VisSumKnapp = nullptr;
    platform::TLabel* Label10 = nullptr;
    platform::TDBNavigator* DBNavigator1 = nullptr;
    platform::TDBGrid* DBGrid1 = nullptr;
    platform::TPanel* SumPanel = nullptr;
    platform::TLabel* Label6 = nullptr;
    platform::TLabel* Label7 = nullptr;
    platform::TLabel* Label8 = nullptr;
    platform::TLabel* Label9 = nullptr;
    platform::TEdit* fra = nullptr;
    platform::TEdit* til = nullptr;
    platform::TEdit* sum = nullptr;
    platform::TEdit* kar = nullptr;
    platform::TBitBtn* SumKnapp = nullptr;
    platform::TTable* const fortable;
    platform::TDataSource* forsource = nullptr;
    log::FeedLog& feedLog() const { return *log_; }

    // Event handlers.
    void FormShow();
    void FormClose(platform::CloseAction& Action);
    void FormKeyDown(std::uint16_t& Key, platform::ShiftState Shift);
    void VisSumKnappClick();
    void SumKnappClick();

  private:
    void createComponents();  // the stored layout (forunit_layout.cpp)
};

}  // namespace tavrin::ui
