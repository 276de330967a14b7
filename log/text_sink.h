// Where the log's reports and exports write their text: a function that takes the next piece, in
// order, and throws when it cannot keep it. The tools give one that writes a file or standard
// output; tests give one that collects the pieces.
#pragma once

#include <QByteArray>
#include <functional>

namespace tavrin::log {

using TextSink = std::function<void(const QByteArray& piece)>;

}  // namespace tavrin::log
