#pragma once

// The login window as its authentication client sees it.
class AuthAnswerSink {
public:
    virtual ~AuthAnswerSink() = default;

    // An answer has been evaluated and its code stored. Called on the HTTP
    // thread: the window only queues itself a call that reads the result.
    virtual void PostAuthAnswer() = 0;
};
