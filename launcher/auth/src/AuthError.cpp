/*
 * Turns an authentication failure code into one warning for the player. Code 5010 is handled
 * first, for both request kinds: a yes/no question, where yes opens the registration page on the
 * deployment's player site in the desktop browser. Any other code takes its text from the login or
 * the one-time-password table, falling back to that table's general text, and gets a mark
 * appended: "A" or "B" followed by the code, padded to four digits.
 */
#include "auth/AuthError.h"

#include <cstdio>
#include <string>

#include "host/Deployment.h"
#include "host/LauncherUi.h"
#include "platform/Desktop.h"

namespace {

// Checked before either table is chosen, so login and one-time-password requests get the same
// question, whose mark "(A5010)" is part of the text.
constexpr int kNotRegistered = 5010;

constexpr const char* kNotRegisteredQuestion =
    "【利用未登録エラー】\nこのIDは利用登録がまだされていません。\n利用登録を行いますか？\n"
    "※「はい」を押すと、ブラウザーが起動します。(A5010)";

constexpr const char* kLoginGeneral =
    "ログイン処理に問題が発生しました。\n時間をおいて再度お試し頂くか、\nお問い合わせフォームより障害状況の\n"
    "ご報告をお願いいたします。";

constexpr const char* kOtpGeneral =
    "ワンタイムパスワード認証時にエラーが発生しました。\n時間をおいて再度お試し頂くか、\n"
    "お問い合わせフォームより障害状況の\nご報告をお願いいたします。";

const char* LoginText(int code)
{
    switch (code) {
    case 5001:
    case 5002:
    case 5005:
        return "ORMA IDの認証に失敗しました。\nORMA IDまたはパスワードをご確認の上、\n"
               "再度入力して接続しなおしてください。";
    case 5003:
        return "パスワードエラーが規定回数を超えたため\nこのORMA IDは一時的に使用不可となっております。\n"
               "ORMA IDまたはパスワードをご確認の上、\nしばらく時間をおいて接続しなおしてください。";
    case 5006:
        return "お客様のアカウントに対して不審な接続が確認されており、\n"
               "調査のため一時的にご利用を停止させていただいております。\nご迷惑をおかけいたしますが\n"
               "ご理解とご協力のほどよろしくお願いいたします。";
    case 5009:
        return "システム障害により切断されました。しばらくお待ちください。";
    case 5016:
        return "ログイン処理に問題が発生しました。\n時間をおいて再度お試し頂くか、記号を入力していないかご確認ください。\n"
               "それでも解決しない場合はお問い合わせフォームより\n障害状況のご報告をお願いいたします。";
    default:
        return kLoginGeneral;
    }
}

// Only 5001 and 5002 have their own texts here; every other code, including login codes such as
// 5003 or 5016, gets the general one-time-password text.
const char* OtpText(int code)
{
    switch (code) {
    case 5001:
        return "ワンタイムパスワードが間違っています。\nパスワードをご確認の上、再度お試しください。";
    case 5002:
        return "ワンタイムパスワードエラーが規定回数を超えたため\nこのアカウントはロックされています。\n"
               "お問い合わせ先などについては\nプレイヤーズサイトにてご確認下さい。";
    default:
        return kOtpGeneral;
    }
}

Message Warning(std::string text)
{
    Message message;
    message.text = std::move(text);
    message.icon = MessageIcon::Warning;
    return message;
}

}  // namespace

void ShowAuthError(bool isOtp, int code)
{
    if (code == kNotRegistered) {
        // A "no" answer returns without showing anything further.
        if (Ui().AskWarningYesNo(Warning(kNotRegisteredQuestion)))
            platform::OpenWithDesktop("https://" + CurrentDeployment().japanesePlayerSiteHost + "/ref/CL001/");
        return;
    }
    char suffix[24];
    // "%04d" pads to four digits with the sign counted in the width: 12 gives "(A0012)", -1 gives
    // "(A-001)" and 20029 keeps all five digits as "(A20029)". Even the longest int fits the
    // buffer.
    std::snprintf(suffix, sizeof suffix, "(%s%04d)", isOtp ? "B" : "A", code);
    Ui().ShowWarning(Warning(std::string(isOtp ? OtpText(code) : LoginText(code)) + suffix));
}
