#pragma once

#include <string>
#include <vector>

#include "host/LauncherUi.h"

namespace testui {

// Stands in for the windows: installed as the process's UI while it lives,
// keeps every message with the kind of box it went to, and answers
// questions with `answerYes`.
class RecordingUi final : public LauncherUi {
public:
    enum class Kind { Message, Question, Warning, WarningQuestion };
    struct Shown {
        Kind kind;
        Message message;
    };

    explicit RecordingUi(bool answer = false) : answerYes(answer) { SetUi(this); }
    ~RecordingUi() override { SetUi(nullptr); }
    RecordingUi(const RecordingUi&) = delete;
    RecordingUi& operator=(const RecordingUi&) = delete;

    void ShowMessage(const Message& message) override { Record(Kind::Message, message); }
    bool AskYesNo(const Message& message) override
    {
        Record(Kind::Question, message);
        return answerYes;
    }
    void ShowWarning(const Message& message) override { Record(Kind::Warning, message); }
    bool AskWarningYesNo(const Message& message) override
    {
        Record(Kind::WarningQuestion, message);
        return answerYes;
    }

    std::vector<Shown> All() const
    {
        std::vector<Shown> all;
        for (size_t i = 0; i < messages.size(); ++i)
            all.push_back({kinds[i], messages[i]});
        return all;
    }
    // The text numbers of the bodies shown, in order.
    std::vector<int> TextNumbers() const
    {
        std::vector<int> numbers;
        for (const Message& message : messages)
            numbers.push_back(message.textNumber);
        return numbers;
    }
    void Clear()
    {
        messages.clear();
        kinds.clear();
    }

    std::vector<Message> messages;
    std::vector<Kind> kinds;
    bool answerYes;

private:
    void Record(Kind kind, const Message& message)
    {
        messages.push_back(message);
        kinds.push_back(kind);
    }
};

}  // namespace testui
