#ifndef ZB310A_BENCH_TRANSPORT_SHAPEDLINK_H
#define ZB310A_BENCH_TRANSPORT_SHAPEDLINK_H

// Two network namespaces of this run joined by a veth pair whose both ends are
// shaped with a token bucket (tc tbf) to a LAN-like rate. Nothing touches this
// machine's own interfaces; the namespaces are removed on destruction, on
// SIGINT/SIGTERM, and (when a run was killed outright) by the next run.

#include <QString>
#include <QStringList>

namespace Bench {

class ShapedLink
{
public:
    ShapedLink() = default;
    ~ShapedLink();
    ShapedLink(const ShapedLink &) = delete;
    ShapedLink &operator=(const ShapedLink &) = delete;

    // rate as tc takes it, e.g. "1gbit". False with a reason when it cannot
    // be built (not root, no tbf, ...).
    bool create(const QString &rate, QString *error);
    void destroy();

    // program + arguments run inside the sending or receiving namespace.
    QStringList inSender(const QStringList &command) const;
    QStringList inReceiver(const QStringList &command) const;

    QString receiverAddress() const { return QStringLiteral("10.213.0.2"); }

private:
    QString senderNamespace_;
    QString receiverNamespace_;
    bool created_ = false;
};

} // namespace Bench

#endif
