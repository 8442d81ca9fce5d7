// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "update_pass_check.h"

#include "fuzz_check.h"
#include "panel/panel_controller.h"
#include "panel/relay_box_name.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {
namespace {

using device::RelayIndex;
using panel::CheckState;

bool isCheckState(std::int16_t value) {
    return value == panel::checkClear || value == panel::checkChecked || value == panel::checkGrayed;
}

class RecordingView;

// A check box as the window has it: refuses values other than 0, 1 and 2, and raises Click when its
// value changes.
class RecordingBox final : public panel::RelayBox {
public:
    RecordingBox(RecordingView& view, RelayIndex relay)
        : view_(view)
        , relay_(relay) {}

    [[nodiscard]] CheckState value() const override { return value_; }
    [[nodiscard]] bool setValue(CheckState value) override;
    void setCaption(QStringView caption) override;

private:
    RecordingView& view_;
    RelayIndex relay_;
    CheckState value_ = panel::checkClear;
};

class RecordingView final : public panel::PanelView {
public:
    RecordingView() {
        for (RelayIndex relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
            boxes_.push_back(std::make_unique<RecordingBox>(*this, relay));
        }
    }

    void attach(panel::PanelController& controller) { controller_ = &controller; }

    // The settings are read only when a request starts, and the update pass must never start one.
    [[nodiscard]] std::string ipText() const override { return requestStarted(); }
    [[nodiscard]] std::string portText() const override { return requestStarted(); }
    [[nodiscard]] std::string passwordText() const override { return requestStarted(); }

    [[nodiscard]] panel::RelayBox* findRelayBox(std::string_view name) override {
        lookups.emplace_back(name);
        const auto relay = panel::relayOfBoxName(name);
        return relay ? boxes_.at(static_cast<std::size_t>(*relay - device::firstRelay)).get() : nullptr;
    }

    void setStatusText(std::string_view text) override { statusTexts.emplace_back(text); }

    void relayClicked(RelayIndex relay) {
        if (controller_ != nullptr) {
            controller_->onRelayClick(relay);
        }
    }

    [[nodiscard]] CheckState valueOf(std::size_t index) const { return boxes_[index]->value(); }

    std::vector<std::string> lookups;
    std::vector<std::pair<RelayIndex, std::u32string>> captions;
    std::vector<std::string> statusTexts;

private:
    static std::string requestStarted() {
        require(false, "the update pass starts no request");
        return {};
    }

    std::vector<std::unique_ptr<RecordingBox>> boxes_;
    panel::PanelController* controller_ = nullptr;
};

bool RecordingBox::setValue(CheckState value) {
    if (!isCheckState(value)) {
        return false;
    }
    const bool changed = value != value_;
    value_ = value;
    if (changed) {
        view_.relayClicked(relay_);
    }
    return true;
}

void RecordingBox::setCaption(QStringView caption) {
    view_.captions.emplace_back(relay_, caption.toString().toStdU32String());
}

} // namespace

void checkUpdatePass(const QString& document, const ScanRecord& record) {
    RecordingView view;
    panel::PanelController controller(view);
    view.attach(controller);
    controller.onLoad();
    controller.updateValues(document);

    // A relay is written whole: its caption and value only when the scan found its name and a state that
    // a check box takes, and the pass ends at the first relay without them.
    std::size_t written = 0;
    for (const auto& relay : record.relays) {
        if (!relay.state || !isCheckState(*relay.state)) {
            break;
        }
        ++written;
    }
    const bool applied = record.complete() && written == record.relays.size();

    require(view.lookups.size() <= static_cast<std::size_t>(device::lastRelay),
            "the update pass asks for at most 16 relay boxes");
    for (std::size_t i = 0; i < view.lookups.size(); ++i) {
        require(view.lookups[i] == panel::relayBoxName(static_cast<RelayIndex>(i + 1)),
                "the update pass asks for relay1 … relay16 in order");
    }
    require(view.captions.size() == written,
            "the update pass writes a caption only for a relay whose state its box took");
    for (std::size_t i = 0; i < view.captions.size(); ++i) {
        require(view.captions[i].first == static_cast<RelayIndex>(i + 1) &&
                    view.captions[i].second == record.relays[i].name,
                "the update pass writes relay N's name into relay N's box, in order");
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(device::lastRelay); ++i) {
        const CheckState expected = i < written ? *record.relays[i].state : panel::checkClear;
        require(view.valueOf(i) == expected, "the update pass sets the values the scan found, and no others");
    }
    require(applied ? view.statusTexts.empty()
                    : view.statusTexts == std::vector<std::string>{std::string(device::statusError)},
            "the update pass says \"Error\" exactly when it could not apply the whole document");
    require(controller.userClick(), "the update pass sets userClick again");
}

} // namespace fuzz
