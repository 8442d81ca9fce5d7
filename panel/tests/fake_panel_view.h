// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "document_text.h"
#include "panel/panel_controller.h"
#include "panel/panel_view.h"
#include "panel/relay_box_name.h"

#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

// A window without widgets: it keeps what the logic writes, and raises a relay's Click whenever its
// value changes, as the real check boxes do.
class FakeRelayBox : public panel::RelayBox {
public:
    panel::CheckState state = panel::checkClear;
    std::u32string caption; // as code points, so that tests compare characters
    std::function<void()> click;
    std::function<void()> captionWritten;
    int clicksRaised = 0;

    [[nodiscard]] panel::CheckState value() const override { return state; }
    [[nodiscard]] bool setValue(panel::CheckState newValue) override {
        if (newValue < panel::checkClear || newValue > panel::checkGrayed) {
            return false;
        }
        if (newValue != state) {
            state = newValue;
            ++clicksRaised;
            if (click) {
                click();
            }
        }
        return true;
    }
    void setCaption(QStringView text) override {
        caption = text.toString().toStdU32String();
        if (captionWritten) {
            captionWritten();
        }
    }
};

class FakePanelView : public panel::PanelView {
public:
    std::string ip = "127.0.0.1";
    std::string port;
    std::string password;
    std::vector<std::string> statusWrites;
    std::vector<std::string> lookups; // every name findRelayBox was asked for, in order
    std::vector<int> captionWrites;   // the relay of every caption written, in order
    std::array<FakeRelayBox, device::relayCount> boxes;

    FakePanelView() {
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            boxes[i].caption = U"Check" + std::u32string(1, U'A' + static_cast<char32_t>(i));
            boxes[i].captionWritten = [this, i] { captionWrites.push_back(static_cast<int>(i) + 1); };
        }
    }

    void connect(panel::PanelController& controller) {
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            boxes[i].click = [&controller, i] {
                controller.onRelayClick(static_cast<panel::RelayIndex>(i + 1));
            };
        }
    }

    FakeRelayBox& box(int relay) { return boxes.at(static_cast<std::size_t>(relay - 1)); }

    // What the boxes show, kept to compare with after the logic has run; the boxes themselves, like
    // every panel::RelayBox, are not copied.
    [[nodiscard]] std::array<support::RelayFace, device::relayCount> faces() const {
        std::array<support::RelayFace, device::relayCount> shown;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            shown[i] = {boxes[i].caption, boxes[i].state};
        }
        return shown;
    }
    [[nodiscard]] std::string status() const {
        return statusWrites.empty() ? std::string() : statusWrites.back();
    }

    [[nodiscard]] std::string ipText() const override { return ip; }
    [[nodiscard]] std::string portText() const override { return port; }
    [[nodiscard]] std::string passwordText() const override { return password; }
    void setStatusText(std::string_view text) override { statusWrites.emplace_back(text); }
    [[nodiscard]] panel::RelayBox* findRelayBox(std::string_view name) override {
        lookups.emplace_back(name);
        const auto relay = panel::relayOfBoxName(name);
        return relay ? &box(*relay) : nullptr;
    }
};
