// An environment variable set for a test's scope and given back as it was at its end.
#pragma once
#include <QByteArray>
#include <QtGlobal>

struct EnvVar {
    QByteArray name, old;
    bool had;
    EnvVar(const char *n, const QByteArray &v) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) { qputenv(n, v); }
    ~EnvVar()
    {
        if (had) qputenv(name.constData(), old);
        else qunsetenv(name.constData());
    }
};
