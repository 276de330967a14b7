// The data-aware navigator: a row of ten flat buttons (first, prior, next, last, insert, delete,
// edit, post, cancel, refresh) that move and edit the dataset of its data source. Each button is
// enabled only when its operation makes sense in the dataset's state; delete asks first. An
// exception from an operation goes to the application's error report.
#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "platform/controls/navigator_state.h"

class QToolButton;

namespace tavrin::platform {

class DataLink;
class TDataSource;

class TDBNavigator : public QWidget {
  public:
    explicit TDBNavigator(QWidget* parent);
    ~TDBNavigator() override;

    void setDataSource(TDataSource* source);
    TDataSource* dataSource() const { return source_; }
    // The navigator works through this link (setDataSource makes one over the source).
    void setDataLink(std::unique_ptr<DataLink> link);
    DataLink* dataLink() const { return link_.get(); }

    void setFlat(bool on);

    QToolButton* button(NavigateButton which) const;
    // Performs a button's operation, as a click on an enabled button does.
    void btnClick(NavigateButton which);

    // Sets each button's enabled state from the dataset's state.
    void updateButtons();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    TDataSource* source_ = nullptr;
    std::unique_ptr<DataLink> link_;
    std::array<QToolButton*, kNavigateButtonCount> buttons_{};
};

}  // namespace tavrin::platform
