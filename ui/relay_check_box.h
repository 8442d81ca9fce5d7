// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "panel/panel_view.h"

#include <QCheckBox>
#include <string>
#include <string_view>

namespace ui {

// The signal QCheckBox emits on every change of its state, whoever made it: checkStateChanged from
// Qt 6.7 on, where stateChanged is deprecated, and stateChanged before (Qt 6.4 has no other). Qt emits
// both from the same place, so the relay's Click comes exactly as often with either.
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
inline constexpr auto stateChangedSignal = &QCheckBox::checkStateChanged;
#else
inline constexpr auto stateChangedSignal = &QCheckBox::stateChanged;
#endif

// A relay's check box, and its face towards the panel's logic: Value 0, 1 and 2 are the Qt states
// clear, checked and partially checked ("grayed"). Every change of state, by the program or the user,
// emits stateChangedSignal, which the window turns into the relay's Click.
class RelayCheckBox : public QCheckBox, public panel::RelayBox {
    Q_OBJECT

public:
    explicit RelayCheckBox(QWidget* parent = nullptr);

    [[nodiscard]] panel::CheckState value() const override;
    [[nodiscard]] bool setValue(panel::CheckState value) override;
    void setCaption(QStringView caption) override;

    // Shows the text as written: an "&" is a character, never a mnemonic.
    void setCaptionText(const QString& caption);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The user toggles between clear and checked only; a grayed box becomes checked. Only the program
    // sets the grayed state, which makes Qt treat the box as tristate from then on.
    void nextCheckState() override;

private:
    void showCutCaptionInToolTip();

    QString caption_; // as last written, before "&" is doubled for Qt
};

} // namespace ui
