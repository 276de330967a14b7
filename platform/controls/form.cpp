#include "platform/controls/form.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QVariant>

#include "platform/controls/application.h"

namespace tavrin::platform {

namespace {
constexpr const char* kAlignProperty = "tavrinAlign";
}

void setAlign(QWidget& control, Align align) {
    control.setProperty(kAlignProperty, static_cast<int>(align));
    if (auto* form = dynamic_cast<TForm*>(control.parentWidget())) {
        form->realign();
    }
}

Align alignOf(const QWidget& control) {
    const QVariant value = control.property(kAlignProperty);
    return value.isValid() ? static_cast<Align>(value.toInt()) : Align::None;
}

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {}

void TForm::setColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    setAutoFillBackground(true);
}

bool TForm::previewKey(QKeyEvent& event) {
    std::uint16_t key = virtualKey(event);
    if (!onKeyDown_ || key == 0) return true;
    const ShiftState shift = shiftState(event);
    if (!runHandler([&] { onKeyDown_(key, shift); })) return false;
    return key != 0;
}

void TForm::realign() {
    QRect free = rect();
    QWidget* client = nullptr;
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w == nullptr || w->isWindow() || w->isHidden()) continue;
        switch (alignOf(*w)) {
            case Align::Top:
                w->setGeometry(free.left(), free.top(), free.width(), w->height());
                free.setTop(free.top() + w->height());
                break;
            case Align::Bottom:
                w->setGeometry(free.left(), free.bottom() + 1 - w->height(), free.width(),
                               w->height());
                free.setBottom(free.bottom() - w->height());
                break;
            case Align::Client:
                client = w;
                break;
            case Align::None:
                break;
        }
    }
    if (client != nullptr) {
        client->setGeometry(free.left(), free.top(), free.width(), std::max(0, free.height()));
    }
}

bool TForm::event(QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        auto* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) child->installEventFilter(this);
    }
    return QWidget::event(event);
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::ShowToParent || type == QEvent::HideToParent) &&
        watched->parent() == this && alignOf(*static_cast<QWidget*>(watched)) != Align::None) {
        realign();
    }
    return QWidget::eventFilter(watched, event);
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous() && onShow_) runHandler(onShow_);
}

void TForm::closeEvent(QCloseEvent* event) {
    // The form stays open when the handler fails or says so.
    CloseAction action = CloseAction::Hide;
    const bool done = !onClose_ || runHandler([&] { onClose_(action); });
    event->setAccepted(done && action != CloseAction::None);
}

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    realign();
}

}  // namespace tavrin::platform
