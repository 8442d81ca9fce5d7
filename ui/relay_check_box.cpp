// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "relay_check_box.h"

#include <QEvent>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <array>
#include <optional>
#include <utility>

namespace ui {

namespace {

constexpr std::array<std::pair<panel::CheckState, Qt::CheckState>, 3> stateTable{{
    {panel::checkClear, Qt::Unchecked},
    {panel::checkChecked, Qt::Checked},
    {panel::checkGrayed, Qt::PartiallyChecked},
}};

std::optional<Qt::CheckState> qtState(panel::CheckState value) {
    for (const auto& [panelState, state] : stateTable) {
        if (panelState == value) {
            return state;
        }
    }
    return std::nullopt;
}

} // namespace

RelayCheckBox::RelayCheckBox(QWidget* parent)
    : QCheckBox(parent) {}

panel::CheckState RelayCheckBox::value() const {
    for (const auto& [panelState, state] : stateTable) {
        if (state == checkState()) {
            return panelState;
        }
    }
    return panel::checkClear;
}

bool RelayCheckBox::setValue(panel::CheckState value) {
    const std::optional<Qt::CheckState> state = qtState(value);
    if (!state) {
        return false;
    }
    // Qt repaints a check box on every setCheckState, changed or not; an update pass that finds the
    // relay as it was must repaint nothing.
    if (*state != checkState()) {
        setCheckState(*state);
    }
    return true;
}

void RelayCheckBox::setCaption(QStringView caption) {
    // Most update passes bring the names the boxes already show; those cost a comparison only.
    if (caption == caption_) {
        return;
    }
    setCaptionText(caption.toString());
}

void RelayCheckBox::setCaptionText(const QString& caption) {
    caption_ = caption;
    QString text = caption;
    setText(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
    // Screen readers read the caption as written. Without a caption Qt would name the box after its
    // frame ("Relays"); the description ("Relay N") says more.
    setAccessibleName(caption.isEmpty() ? accessibleDescription() : caption);
    showCutCaptionInToolTip();
}

void RelayCheckBox::resizeEvent(QResizeEvent* event) {
    QCheckBox::resizeEvent(event);
    showCutCaptionInToolTip();
}

void RelayCheckBox::changeEvent(QEvent* event) {
    QCheckBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        showCutCaptionInToolTip();
    }
}

// The boxes keep their fixed widths, which cut long captions off mid-letter; the tool tip then shows
// the caption whole. A caption that fits needs no tool tip.
void RelayCheckBox::showCutCaptionInToolTip() {
    QStyleOptionButton option;
    initStyleOption(&option);
    const int room = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this).width();
    const int needed = fontMetrics().size(Qt::TextShowMnemonic, text()).width();
    setToolTip(needed > room ? caption_ : QString());
}

void RelayCheckBox::nextCheckState() {
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

} // namespace ui
