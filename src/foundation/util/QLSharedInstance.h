#pragma once

#include <memory>
#include <mutex>

/** A process-wide object that lives while anybody holds a handle on it: the first handle
    creates it, the last one deletes it. Handles are std::shared_ptr, counted under one lock per
    type, so any thread may take or drop one. T needs a default constructor. */
template <typename T>
class QLSharedInstance
{
public:
    static std::shared_ptr<T> acquire()
    {
        std::lock_guard<std::mutex> guard (lock());
        auto instance = current().lock();
        if (instance == nullptr)
        {
            instance = std::make_shared<T>();
            current() = instance;
        }
        return instance;
    }

    /** The object when a handle exists; never creates it. */
    static std::shared_ptr<T> existing()
    {
        std::lock_guard<std::mutex> guard (lock());
        return current().lock();
    }

private:
    static std::mutex& lock()                 { static std::mutex m; return m; }
    static std::weak_ptr<T>& current()        { static std::weak_ptr<T> w; return w; }
};
