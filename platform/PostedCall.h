#pragma once

class QObject;

// Queues a call of `receiver`'s invokable `method` (by name, without
// arguments) to run on the receiver's thread from its event loop. Safe from
// any thread; every call of this program posted from one thread to
// another is made here.
//
// Qt keeps a thread's posted calls in one list on the heap, which a post
// may grow (realloc) or move within its block (memmove), under a lock of
// Qt's own. In a ThreadSanitizer build Qt is not instrumented, so that lock
// is invisible, and two threads posting to the GUI thread (the sender
// starting a command's wait, the port's reader telling that bytes came)
// looked to the tool like a race on that list. Every post here also takes
// one lock of this program, which orders the posts as Qt's lock does, where
// the tool sees it.
//
// By name, so that the call is made and handed over inside Qt alone: a
// functor would be written on the posting thread and read on the receiving
// one, ordered only by Qt's own locks.
void postCall(QObject* receiver, const char* method);
