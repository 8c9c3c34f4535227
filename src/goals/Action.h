// The conversion-goal base class: a prototype built from an [Actions] row, cloned per visitor
// session and shown the session's hits one by one.
//
// A scan makes one clone of every goal for every session, so a clone holds only what it has
// seen (its counts and caches); what it looks for (type, id, texts, options) lives in one
// definition that the prototype and all its clones share and nobody changes while shared.
#pragma once

#include <atomic>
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
    // What a goal looks for. Shared by a prototype and its clones; a setter on a goal whose
    // definition is shared gives that goal its own copy first, so the others keep theirs.
    struct Definition {
        Definition(std::int32_t type, std::int32_t id, std::string target);
        Definition(const Definition& other);
        Definition& operator=(const Definition&) = delete;
        virtual ~Definition();
        // A copy of the same kind (a goal class with more settings derives its own).
        virtual std::unique_ptr<Definition> Copy() const;

        std::int32_t type;
        std::int32_t id;
        std::string target;
        std::string op;
        std::string textParameter;
        std::int32_t optionKey = 0;
        std::int32_t optionFlag = 0;
        // How many matches make the goal reached (the goal's nb_times); 1 without a scope.
        std::int32_t requiredMatches = 1;
        bool inReport = false;

      private:
        friend class Action;
        mutable std::atomic<std::int32_t> owners_{0};
    };

    // The five virtual operations, in this slot order (callers refer to the order).
    virtual ~Action(); // slot 0
    // A new goal of the same kind, target and settings, with fresh counts.
    virtual std::unique_ptr<Action> Clone() const = 0; // slot 1
    // How many times the goal was reached; 1 or more means reached. A goal counting matches is
    // reached once it has matched its required number of times (0 before).
    virtual std::int32_t GetResult() const; // slot 2
    // current: the address of the scan's current-reader pointer (it must outlive the goal).
    virtual void SetContext(DataLog* const* current); // slot 3
    // One hit. Without text the current record of the context is read; with text the text
    // is the hit's page or file name (type 9: the client address).
    virtual void Evaluate(const char* text = nullptr) = 0; // slot 4

    std::int32_t Type() const { return def_->type; }
    std::int32_t Id() const { return def_->id; }
    const std::string& Target() const { return def_->target; }

    bool InReport() const { return def_->inReport; }
    void SetInReport(bool on) { OwnDefinition().inReport = on; }

    // The text written to [Actions].operand.
    const std::string& Operator() const { return def_->op; }
    void SetOperator(std::string op) { OwnDefinition().op = std::move(op); }

    void SetOption(std::int32_t key, std::int32_t flag) {
        Definition& def = OwnDefinition();
        def.optionKey = key;
        def.optionFlag = flag;
    }
    std::int32_t OptionKey() const { return def_->optionKey; }
    std::int32_t OptionFlag() const { return def_->optionFlag; }

    // At least 1.
    void SetRequiredMatches(std::int32_t count) { OwnDefinition().requiredMatches = count > 1 ? count : 1; }
    std::int32_t RequiredMatches() const { return def_->requiredMatches; }

    void SetTextParameter(std::string text) { OwnDefinition().textParameter = std::move(text); }
    const std::string& TextParameter() const { return def_->textParameter; }

    // What a replay knows of the hit besides its name: whether it is a POST and a related
    // text (the referring page or query). A combined goal hands its values to its children.
    void SetReplayHit(bool post, std::string_view key) {
        replayPost_ = post;
        replayKey_.Assign(key);
    }
    void ClearReplayHit() {
        replayPost_ = false;
        replayKey_.Clear();
    }

    DataLog* const* Context() const { return context_; }

    // A text made only when it is first given one that is not empty: most clones never hold
    // one, and then it costs a pointer.
    class LazyText {
      public:
        LazyText() = default;
        LazyText(const LazyText&) = delete;
        LazyText& operator=(const LazyText&) = delete;
        void Assign(std::string_view text) {
            if (text_)
                text_->assign(text);
            else if (!text.empty())
                text_ = std::make_unique<std::string>(text);
        }
        void Clear() {
            if (text_) text_->clear();
        }
        std::string_view View() const { return text_ ? std::string_view(*text_) : std::string_view(); }

      private:
        std::unique_ptr<std::string> text_;
    };

  protected:
    Action(std::int32_t type, std::int32_t id, std::string target = {});
    // For goal classes with a definition of their own kind.
    explicit Action(std::unique_ptr<Definition> definition);
    // Shares the definition; a copy is a clone in the making and starts without a replay hit.
    Action(const Action& other);
    Action& operator=(const Action&) = delete;

    // Back to the state of a goal that has seen no hit (clones start there).
    virtual void ResetCounts();
    // The record of the context, or null when there is none.
    const LogHit* CurrentHit() const;
    const Definition& SharedDefinition() const { return *def_; }
    // This goal's definition, copied first when others share it.
    Definition& OwnDefinition();

  private:
    // An owning pointer counted in the definition itself (one word per clone).
    class DefinitionRef {
      public:
        explicit DefinitionRef(std::unique_ptr<Definition> def);
        DefinitionRef(const DefinitionRef& other);
        DefinitionRef& operator=(const DefinitionRef&) = delete;
        ~DefinitionRef();
        Definition* operator->() const { return def_; }
        Definition& operator*() const { return *def_; }
        bool Shared() const { return def_->owners_.load(std::memory_order_acquire) > 1; }
        void Reset(std::unique_ptr<Definition> def);

      private:
        void Release();
        Definition* def_;
    };

    // Declared first: the words before the small counts, so that a goal class's own small
    // members fill the space after them.
    DefinitionRef def_;
    DataLog* const* context_ = nullptr;

  protected:
    LazyText replayKey_;
    std::int32_t matchCount_ = 0;
    bool replayPost_ = false;
};

// The request path of a URL: what stands before its first '?'.
std::string_view UrlPath(std::string_view url);
// A referrer reduced to its path: "http://host/a/b?x" gives "/a/b?x"; a text without a
// scheme stays as it is.
std::string_view ReferrerPath(std::string_view referrer);

// Makes Clone for a goal class that copies as it stands.
template <class Derived, class Base = Action> class ActionWithClone : public Base {
  public:
    using Base::Base;
    std::unique_ptr<Action> Clone() const override {
        auto copy = std::make_unique<Derived>(static_cast<const Derived&>(*this));
        static_cast<ActionWithClone*>(copy.get())->ResetCounts();
        return copy;
    }
};

// A definition with the settings of one goal class besides the common ones.
template <class Settings> struct ActionDefinitionWith final : Action::Definition {
    ActionDefinitionWith(std::int32_t type, std::int32_t id, std::string target, Settings s)
        : Definition(type, id, std::move(target)), settings(std::move(s)) {}
    std::unique_ptr<Definition> Copy() const override {
        return std::make_unique<ActionDefinitionWith>(*this);
    }
    Settings settings;
};

} // namespace quarn
