// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "update_pass_check.h"

#include "fuzz_check.h"
#include "panel/panel_controller.h"
#include "panel/relay_box_name.h"
#include "panel/tests/fake_panel_view.h"

#include <string>
#include <vector>

namespace fuzz {
namespace {

using device::RelayIndex;
using panel::CheckState;

bool isCheckState(std::int16_t value) {
    return value == panel::checkClear || value == panel::checkChecked || value == panel::checkGrayed;
}

// The settings are read only when a request starts, and the update pass must never start one.
class UpdatePassView final : public FakePanelView {
public:
    [[nodiscard]] std::string ipText() const override { return requestStarted(); }
    [[nodiscard]] std::string portText() const override { return requestStarted(); }
    [[nodiscard]] std::string passwordText() const override { return requestStarted(); }

private:
    static std::string requestStarted() {
        require(false, "the update pass starts no request");
        return {};
    }
};

} // namespace

void checkUpdatePass(const QString& document, const ScanRecord& record) {
    UpdatePassView view;
    panel::PanelController controller(view);
    view.connect(controller);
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
    require(view.captionWrites.size() == written,
            "the update pass writes a caption only for a relay whose state its box took");
    for (std::size_t i = 0; i < view.captionWrites.size(); ++i) {
        require(view.captionWrites[i] == static_cast<int>(i + 1) &&
                    view.boxes.at(i).caption == record.relays[i].name,
                "the update pass writes relay N's name into relay N's box, in order");
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(device::lastRelay); ++i) {
        const CheckState expected = i < written ? *record.relays[i].state : panel::checkClear;
        require(view.boxes.at(i).state == expected,
                "the update pass sets the values the scan found, and no others");
    }
    require(applied ? view.statusWrites.empty()
                    : view.statusWrites == std::vector<std::string>{std::string(device::statusError)},
            "the update pass says \"Error\" exactly when it could not apply the whole document");
    require(controller.userClick(), "the update pass sets userClick again");
}

} // namespace fuzz
