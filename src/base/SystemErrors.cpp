#include "base/SystemErrors.h"

#include "encoding/JCode.h"

#include <cerrno>

std::string SystemErrorText(int Error)
{
    const char *m = nullptr;
    switch (Error) {
    case 0: return {};
    case ENOSPC:
    case EDQUOT: m = "ﾃﾞｨｽｸに空きがありません"; break;
    case EACCES:
    case EPERM: m = "書き込みの権限がありません"; break;
    case EROFS: m = "読み取り専用の場所です"; break;
    case EFBIG: m = "ﾌｧｲﾙが大きすぎます"; break;
    case EISDIR: m = "同じ名前のﾌｫﾙﾀﾞｰがあります"; break;
    case ENAMETOOLONG: m = "ﾊﾟｽが長すぎます"; break;
    case ENOENT: m = "ﾌｧｲﾙかﾌｫﾙﾀﾞｰがありません"; break;
    case ENOTDIR: m = "途中の名前がﾌｫﾙﾀﾞｰではありません"; break;
    case ELOOP: m = "ｼﾝﾎﾞﾘｯｸﾘﾝｸが循環しているか、多すぎます"; break;
    case EIO: m = "ﾃﾞｨｽｸの読み書きに失敗しました"; break;
    case EBUSY:
    case ETXTBSY: m = "ﾌｧｲﾙが使用中です"; break;
    case EMFILE:
    case ENFILE: m = "開いているﾌｧｲﾙが多すぎます"; break;
    case ENOMEM: m = "ﾒﾓﾘｰが足りません"; break;
    case EXDEV: m = "別のﾃﾞｨｽｸへは移せません"; break;
    default: return Utf8ToAnsi("ｼｽﾃﾑのｴﾗｰ（番号 " + std::to_string(Error) + "）");
    }
    return Utf8ToAnsi(m);
}
