// The conversion-goal base class: a prototype built from an [Actions] row, cloned per visitor
// session and shown the session's hits one by one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "goals/ActionType.h"

namespace quarn {

class DataLog;
struct LogHit;

class Action {
public:
    // The five virtual operations, in this slot order (callers refer to the order).
    virtual ~Action();                                      // slot 0
    // A new goal of the same kind, target and settings, with fresh counts.
    virtual std::unique_ptr<Action> Clone() const = 0;      // slot 1
    // How many times the goal was reached; 1 or more means reached.
    virtual std::int32_t GetResult() const;                 // slot 2
    // current: the address of the scan's current-reader pointer (it must outlive the goal).
    virtual void SetContext(DataLog* const* current);       // slot 3
    // One hit. Without text the current record of the context is read; with text the text
    // is the hit's page or file name (type 9: the client address).
    virtual void Evaluate(const char* text = nullptr) = 0;  // slot 4

    std::int32_t Type() const { return type_; }
    std::int32_t Id() const { return id_; }
    const std::string& Target() const { return target_; }

    bool InReport() const { return inReport_; }
    void SetInReport(bool on) { inReport_ = on; }

    // The text written to [Actions].operand.
    const std::string& Operator() const { return operator_; }
    void SetOperator(std::string op) { operator_ = std::move(op); }

    void SetOption(std::int32_t key, std::int32_t flag) {
        optionKey_ = key;
        optionFlag_ = flag;
    }
    std::int32_t OptionKey() const { return optionKey_; }
    std::int32_t OptionFlag() const { return optionFlag_; }

    void SetTextParameter(std::string text) { textParameter_ = std::move(text); }
    const std::string& TextParameter() const { return textParameter_; }

    // What a replay knows of the hit besides its name: whether it is a POST and a related
    // text (the referring page or query). A combined goal hands its values to its children.
    void SetReplayHit(bool post, std::string_view key) {
        replayPost_ = post;
        replayKey_.assign(key);
    }
    void ClearReplayHit() {
        replayPost_ = false;
        replayKey_.clear();
    }

    DataLog* const* Context() const { return context_; }

protected:
    Action(std::int32_t type, std::int32_t id, std::string target = {});
    Action(const Action&) = default;
    Action& operator=(const Action&) = delete;

    // Back to the state of a goal that has seen no hit (clones start there).
    virtual void ResetCounts();
    // The record of the context, or null when there is none.
    const LogHit* CurrentHit() const;

    std::int32_t matchCount_ = 0;
    bool replayPost_ = false;
    std::string replayKey_;

private:
    std::int32_t type_;
    std::int32_t id_;
    std::string target_;
    bool inReport_ = false;
    std::string operator_;
    std::int32_t optionKey_ = 0;
    std::int32_t optionFlag_ = 0;
    std::string textParameter_;
    DataLog* const* context_ = nullptr;
};

// The request path of a URL: what stands before its first '?'.
std::string_view UrlPath(std::string_view url);
// A referrer reduced to its path: "http://host/a/b?x" gives "/a/b?x"; a text without a
// scheme stays as it is.
std::string_view ReferrerPath(std::string_view referrer);

// Makes Clone for a goal class that copies as it stands.
template <class Derived, class Base = Action>
class ActionWithClone : public Base {
public:
    using Base::Base;
    std::unique_ptr<Action> Clone() const override {
        auto copy = std::make_unique<Derived>(static_cast<const Derived&>(*this));
        static_cast<ActionWithClone*>(copy.get())->ResetCounts();
        return copy;
    }
};

} // namespace quarn
