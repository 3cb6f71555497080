// ScriptedDialogs: dialogs that answer from a script and record everything they were shown.
#pragma once

#include "platform/Dialogs.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tollmark {

// Each call takes the next scripted answer of its kind; with none left a message box answers OK,
// an input box cancels (empty text) and a file dialog is cancelled. Every call is recorded, so a
// test checks the exact texts, titles and styles. `onShow`, when set, runs while a dialog is
// "open", as a user acting behind a modal box would.
class ScriptedDialogs : public Dialogs
{
public:
    enum class Kind
    {
        MessageBox,
        InputBox,
        Open,
        Save
    };
    struct Shown
    {
        Kind kind;
        std::string text; // message or prompt
        std::string title;
        int style = 0; // message box style
        std::string defaultAnswer;
        FileRequest request;
    };

    std::deque<int> msgBoxAnswers;
    std::deque<std::string> inputAnswers;
    std::deque<FileAnswer> fileAnswers;
    std::vector<Shown> shown;
    std::vector<std::string> notified;
    std::function<void(const Shown &)> onShow;

    int MsgBox(const std::string &text, int style, const std::string &title) override
    {
        record({Kind::MessageBox, text, title, style, {}, {}});
        if (msgBoxAnswers.empty())
            return IDOK;
        int a = msgBoxAnswers.front();
        msgBoxAnswers.pop_front();
        return a;
    }
    std::string InputBox(const std::string &prompt, const std::string &title,
                         const std::string &defaultAnswer) override
    {
        record({Kind::InputBox, prompt, title, 0, defaultAnswer, {}});
        if (inputAnswers.empty())
            return {};
        std::string a = inputAnswers.front();
        inputAnswers.pop_front();
        return a;
    }
    FileAnswer ShowOpen(const FileRequest &request) override { return file(Kind::Open, request); }
    FileAnswer ShowSave(const FileRequest &request) override { return file(Kind::Save, request); }
    void Notify(const std::string &text) override { notified.push_back(text); }

    // The message boxes shown, in order, as their texts.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const Shown &s : shown)
            if (s.kind == Kind::MessageBox)
                out.push_back(s.text);
        return out;
    }

private:
    void record(Shown s)
    {
        shown.push_back(s);
        if (onShow)
            onShow(shown.back());
    }
    FileAnswer file(Kind kind, const FileRequest &request)
    {
        record({kind, {}, request.title, 0, {}, request});
        if (fileAnswers.empty())
            return {};
        FileAnswer a = fileAnswers.front();
        fileAnswers.pop_front();
        return a;
    }
};

} // namespace tollmark
