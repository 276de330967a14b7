// A data-aware grid on an in-memory dataset, shown and active with the focus, for tests that
// drive it with real keys: keys go where the focus is, as the keyboard's do.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <memory>
#include <vector>

#include "controls_application.h"
#include "controls_fake_link.h"
#include "platform/controls/db_grid.h"

namespace tavrin::platform::testing {

class ShownGrid : public ::testing::Test {
protected:
    // The grid, 400 by 200, on an open dataset of these rows.
    void showOn(std::vector<QStringList> rows) {
        ASSERT_NE(controlsApplication(), nullptr);
        auto owned = std::make_unique<FakeLink>(std::move(rows));
        link = owned.get();
        link->open();
        grid.setDataLink(std::move(owned));
        grid.resize(400, 200);
        grid.show();
        QApplication::setActiveWindow(&grid);
        grid.setFocus();
    }

    QWidget* focus() { return QApplication::focusWidget() ? QApplication::focusWidget() : &grid; }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(focus(), k, mods);
    }
    void type(const char* text) {
        for (const char* c = text; *c != 0; ++c) QTest::keyClick(focus(), *c);
    }

    TDBGrid grid{nullptr};
    FakeLink* link = nullptr;
    ReportRecorder recorder;
};

}  // namespace tavrin::platform::testing
