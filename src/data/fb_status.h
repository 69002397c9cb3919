#pragma once

#include <QString>
#include <firebird/Interface.h>
#include <functional>

// One status vector of the Firebird client for one call; check() turns a failure into a DbError
// with the server's message. Not shared between threads.
class FbStatus {
public:
    FbStatus();
    ~FbStatus();
    FbStatus(const FbStatus&) = delete;
    FbStatus& operator=(const FbStatus&) = delete;

    Firebird::CheckStatusWrapper* operator&() { return &m_wrapper; }
    bool failed() const;
    QString message() const;
    // Throws DbError with the server's message when the last call failed, then clears the vector.
    void check();
    void clear() { m_wrapper.init(); }

private:
    Firebird::IStatus* m_status;
    mutable Firebird::CheckStatusWrapper m_wrapper;
};

Firebird::IMaster* fbMaster();
Firebird::IUtil* fbUtil();

// Runs a client library call: on the GUI thread through a worker, so the window keeps painting
// while the server answers; elsewhere (no application object yet, a worker) directly.
void fbRun(const std::function<void()>& work);

// The longest the window waits for one call on an open attachment (10 s unless a test changes it).
void setFbCallBoundMs(int ms);
int fbCallBoundMs();
// The code of the DbError raised when that bound was passed and the attachment was cut off.
inline constexpr long kFbCallTimedOut = -1;

// As fbRun; a call that outlasts the bound, on the GUI thread or a worker, aborts the attachment
// (which ends the call from the client side) and raises DbError with kFbCallTimedOut.
void fbRun(const std::function<void()>& work, Firebird::IAttachment* attachment);
