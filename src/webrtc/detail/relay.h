#pragma once
// Carries work from GStreamer threads to the thread of one QObject (the GUI
// thread). A streaming thread never touches the object: it posts a function that
// runs later on the object's thread, and only while the object is alive. The
// owner detaches the relay before it goes away, so nothing posted afterwards runs.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <mutex>

namespace velkari::webrtc::detail {

class Relay {
public:
    explicit Relay(QObject *target);

    // Any thread. Runs fn on the target's thread if the target still lives then.
    void post(std::function<void()> fn);
    // Target's thread: drops everything posted from now on.
    void detach();

    static std::shared_ptr<Relay> create(QObject *target) { return std::make_shared<Relay>(target); }

private:
    std::mutex m_mutex;
    QPointer<QObject> m_target;
};

// User data for a GLib callback that keeps a shared object alive for as long as
// the callback may run: pass new SharedData<T>(ptr) and SharedData<T>::destroy.
template <typename T> struct SharedData {
    std::shared_ptr<T> ptr;
    static void destroy(void *data, void * = nullptr) { delete static_cast<SharedData *>(data); }
    static T *get(void *data) { return static_cast<SharedData *>(data)->ptr.get(); }
};

} // namespace velkari::webrtc::detail
