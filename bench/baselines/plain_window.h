// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "device/relay_count.h"

#include <QString>
#include <QWidget>
#include <array>

class QCheckBox;

namespace bench {

// What a relay box shows: its caption and its check mark, in QCheckBox's own types; the floor uses
// Qt alone, not the tests' support::RelayFace.
struct RelayFace {
    QString caption;
    Qt::CheckState state = Qt::Unchecked;
};
using RelayFaces = std::array<RelayFace, device::relayCount>;

// The floor of the panel's window: a bare QWidget with stock Qt widgets for the controls of the panel's
// layout table (2 group boxes, 16 check boxes, 3 line edits, 4 labels and a picture label, 1 push
// button) at the table's places, and nothing behind them.
class PlainWindow : public QWidget {
public:
    PlainWindow();

    [[nodiscard]] QCheckBox* relayBox(std::size_t index) const { return relayBoxes_.at(index); }
    // Writes the captions and check marks that differ from what the boxes show.
    void show(const RelayFaces& faces);
    using QWidget::show;

private:
    std::array<QCheckBox*, device::relayCount> relayBoxes_{};
};

} // namespace bench
