// The Qt GUI application a drawing command needs (fonts, images, PDF), on the offscreen platform
// unless another one is set, so that the command runs where there is no display. Qt's own notes
// (a missing runtime directory and the like) are not for the user; its errors are.
#pragma once

#include <QGuiApplication>
#include <memory>

namespace tavrin::tools {

class OffscreenGui {
public:
    OffscreenGui();
    OffscreenGui(const OffscreenGui&) = delete;
    OffscreenGui& operator=(const OffscreenGui&) = delete;
    ~OffscreenGui();

private:
    int argc_ = 1;
    char name_[12] = "tavrin-tool";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> application_;
};

}  // namespace tavrin::tools
