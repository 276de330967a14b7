#include "platform/controls/db_navigator.h"

#include <QResizeEvent>
#include <QToolButton>

#include "platform/controls/application.h"
#include "platform/controls/data_link.h"
#include "platform/controls/glyph.h"
#include "platform/controls/source_link.h"

namespace tavrin::platform {

namespace {

const char* const kGlyphs[kNavigateButtonCount] = {
    ":/nav-first.xpm",  ":/nav-prior.xpm",  ":/nav-next.xpm", ":/nav-last.xpm",
    ":/nav-insert.xpm", ":/nav-delete.xpm", ":/nav-edit.xpm", ":/nav-post.xpm",
    ":/nav-cancel.xpm", ":/nav-refresh.xpm"};

}  // namespace

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        const auto which = static_cast<NavigateButton>(i);
        auto* b = new QToolButton(this);
        b->setFocusPolicy(Qt::NoFocus);
        b->setIcon(glyphIcon(QString::fromLatin1(kGlyphs[i]), 1));
        b->setIconSize(QSize(16, 16));
        b->setToolTip(navigatorHint(which));
        b->setEnabled(false);
        connect(b, &QToolButton::clicked, this,
                [this, which] { runHandler([this, which] { btnClick(which); }); });
        buttons_[i] = b;
    }
}

TDBNavigator::~TDBNavigator() = default;

void TDBNavigator::setFlat(bool on) {
    for (auto* b : buttons_) b->setAutoRaise(on);
}

void TDBNavigator::setDataSource(TDataSource* source) {
    source_ = source;
    setDataLink(source != nullptr ? std::make_unique<SourceLink>(*source) : nullptr);
}

void TDBNavigator::setDataLink(std::unique_ptr<DataLink> link) {
    link_ = std::move(link);
    if (link_ != nullptr) {
        DataLink::Events events;
        events.rowsChanged = [this] { updateButtons(); };
        events.currentChanged = [this] { updateButtons(); };
        events.stateChanged = [this] { updateButtons(); };
        link_->setEvents(std::move(events));
    }
    updateButtons();
}

void TDBNavigator::updateButtons() {
    NavigatorState state;
    if (link_ != nullptr && link_->active()) {
        state.active = true;
        state.editing = link_->editing();
        state.bof = link_->bof();
        state.eof = link_->eof();
        state.empty = link_->rowCount() == 0;
    }
    const auto enabled = enabledButtons(state);
    for (int i = 0; i < kNavigateButtonCount; ++i) buttons_[i]->setEnabled(enabled[i]);
}

void TDBNavigator::btnClick(NavigateButton which) {
    if (link_ == nullptr) return;
    DataLink& link = *link_;
    switch (which) {
        case NavigateButton::First:
            link.first();
            break;
        case NavigateButton::Prior:
            link.prior();
            break;
        case NavigateButton::Next:
            link.next();
            break;
        case NavigateButton::Last:
            link.last();
            break;
        case NavigateButton::Insert:
            link.insert();
            break;
        case NavigateButton::Delete:
            if (TApplication::instance()->confirm(QString::fromUtf8(kDeleteQuestion))) {
                link.deleteRow();
            }
            break;
        case NavigateButton::Edit:
            link.edit();
            break;
        case NavigateButton::Post:
            link.post();
            break;
        case NavigateButton::Cancel:
            link.cancel();
            break;
        case NavigateButton::Refresh:
            link.refresh();
            break;
    }
}

QToolButton* TDBNavigator::button(NavigateButton which) const {
    return buttons_[static_cast<int>(which)];
}

void TDBNavigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Equal buttons side by side; the last takes what division leaves over.
    const int w = width() / kNavigateButtonCount;
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        const int right = i == kNavigateButtonCount - 1 ? width() : (i + 1) * w;
        buttons_[i]->setGeometry(i * w, 0, right - i * w, height());
    }
}

}  // namespace tavrin::platform
