#include "relay_check_box.h"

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

// True when `shown` is the caption as setCaptionText puts it on the box: UTF-16, every "&" doubled.
// A caption that does not compare equal simply takes the full path.
bool showsCaption(QStringView shown, std::u32string_view caption) {
    qsizetype at = 0;
    for (const char32_t c : caption) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return false; // not a character: Qt decides how it is shown
        }
        if (c == U'&') {
            if (at + 1 >= shown.size() || shown[at] != u'&' || shown[at + 1] != u'&') {
                return false;
            }
            at += 2;
        } else if (QChar::requiresSurrogates(c)) {
            if (at + 1 >= shown.size() || shown[at] != QChar(QChar::highSurrogate(c)) ||
                shown[at + 1] != QChar(QChar::lowSurrogate(c))) {
                return false;
            }
            at += 2;
        } else {
            if (at >= shown.size() || shown[at].unicode() != c) {
                return false;
            }
            at += 1;
        }
    }
    return at == shown.size();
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
    // relay as it was must cost nothing.
    if (*state != checkState()) {
        setCheckState(*state);
    }
    return true;
}

void RelayCheckBox::setCaption(std::u32string_view caption) {
    // Most update passes bring the names the boxes already show; those cost a comparison only.
    if (showsCaption(text(), caption)) {
        return;
    }
    setCaptionText(QString::fromUcs4(caption.data(), static_cast<qsizetype>(caption.size())));
}

void RelayCheckBox::setCaptionText(const QString& caption) {
    QString text = caption;
    setText(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
    // Screen readers read the caption as written. Without a caption Qt would name the box after its
    // frame ("Relays"); the description ("Relay N") says more.
    setAccessibleName(caption.isEmpty() ? accessibleDescription() : caption);
}

void RelayCheckBox::nextCheckState() {
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

} // namespace ui
