#!/bin/sh
# The demo's channel login and rewarded ad through the desktop SDK simulators, played by the
# demo timeline (which enters the game and presses "Watch ad" once), with the simulators'
# outcomes chosen in the package settings. Each case checks the log (the login with its token
# masked, the role report, the ad's steps and result), the result text on the list window, and
# the analytics events in the data folder's analytics.jsonl.
set -u
KEEL="$1"
PACKAGE="$2"
SERVER="file://$3/"
TIMELINE="$4"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "$CASE: $1"; [ -f "$WORK/out.txt" ] && cat "$WORK/out.txt"; exit 1; }

# play SETTINGS [FLAGS]: the demo on a copy of the package whose settings.json has the members
# of the JSON object SETTINGS laid over it.
play() {
    rm -rf "$WORK/package" "$WORK/data"
    cp -r "$PACKAGE" "$WORK/package"
    jq ". + $1" "$PACKAGE/settings.json" > "$WORK/package/settings.json" || fail "bad settings"
    shift
    "$KEEL" run --package "$WORK/package" --data "$WORK/data" --update-url "$SERVER" \
        --accept-agreement --fixed-dt 0.02 --input "$TIMELINE" "$@" \
        --dump-ui last --dump-ui-file "$WORK/dump.json" > "$WORK/out.txt" 2>&1
    rc=$?
    [ "$rc" -eq 0 ] || fail "keel run exited $rc"
}
# The login window's channel status a second after it opened, on the package of the last play.
login_status() {
    printf '[{"wait_for": "Canvas/layer1/Login", "timeout": 30}, {"wait_seconds": 1}]' > "$WORK/login.json"
    rm -rf "$WORK/data"
    "$KEEL" run --package "$WORK/package" --data "$WORK/data" --update-url "$SERVER" \
        --accept-agreement --fixed-dt 0.02 --input "$WORK/login.json" \
        --dump-ui last --dump-ui-file "$WORK/login-dump.json" > "$WORK/login.txt" 2>&1 ||
        fail "the login window run failed"
    jq -r '.[-1].objects[] | select(.path == "Canvas/layer1/Login/ChannelStatus") | .text' \
        "$WORK/login-dump.json"
}
has() { for line in "$@"; do grep -qF -- "$line" "$WORK/out.txt" || fail "missing: $line"; done; }
lacks() { for line in "$@"; do grep -qF -- "$line" "$WORK/out.txt" && fail "unexpected: $line"; done; return 0; }
# The text on the list window's ad result.
ad_result() {
    jq -r '.[-1].objects[] | select(.path == "Canvas/layer1/List/AdResult") | .text' "$WORK/dump.json"
}
# The analytics events as "event:value" lines (the page or the profile). Every play is a first
# run, so the intro video's window is the first page.
INTRO="PageBegin:IntroVideo PageEnd:IntroVideo"
events() {
    jq -r 'select(.event != "Init") | .event + ":" + (.page // .profileId)' "$WORK/data/analytics.jsonl" |
        tr '\n' ' '
}

CASE="default outcomes"
play '{}' --strict
has '====================).quickSDKOper()=========init' '==================onInitSuccess===============' \
    '====================).quickSDKOper()=========login' '==================onLoginSuccess===============' \
    'Channel: logged in as desktop-uid-1' \
    '\"token\":\"***\",\"uid\":\"desktop-uid-1\"' \
    '====================).quickSDKOper()=========enterGame' 'Channel: entered the game as Ada' \
    'RewardAd: loading an ad for slot 945000001' 'OnRewardVideoAdLoad' 'rewardVideoAd show' \
    'rewardVideoAd complete' 'rewardVideoAd close' 'RewardAd: +10 gold (total 10)'
lacks 'desktop-token-'
[ "$(ad_result)" = "+10 gold" ] || fail "ad result text: $(ad_result)"
[ "$(events)" = "Login:desktop-uid-1 $INTRO PageBegin:Login PageEnd:Login PageBegin:List " ] ||
    fail "analytics events: $(events)"
[ "$(login_status)" = "channel: logged in as desktop-uid-1" ] || fail "login window: $(login_status)"

CASE="login failed, ad skipped"
play '{"channelLogin": "failed", "adShow": "skip"}' --strict
has '==================onLoginFailed===============' 'Channel: login failed' \
    'rewardVideoAd OnVideoSkip' 'rewardVideoAd close' 'RewardAd: ad skipped: no reward'
lacks 'Channel: entered the game' 'RewardAd: +10 gold'
[ "$(ad_result)" = "ad skipped: no reward" ] || fail "ad result text: $(ad_result)"
[ "$(events)" = "$INTRO PageBegin:Login PageEnd:Login PageBegin:List " ] ||
    fail "analytics events: $(events)"
[ "$(login_status)" = "channel: login failed" ] || fail "login window: $(login_status)"

CASE="account switched, load failed"
play '{"channelLogin": "switched", "adLoad": "failed"}'
has '==================onSwitchAccountSuccess===============' 'Channel: switched to desktop-uid-1' \
    'Channel: entered the game as Ada' '[error] OnRewardError: ' 'RewardAd: the ad failed to load'
lacks 'rewardVideoAd show' 'desktop-token-'
[ "$(ad_result)" = "the ad failed to load" ] || fail "ad result text: $(ad_result)"

CASE="init refused, playback error"
play '{"channelInit": "failed", "adShow": "error"}'
has '==================onInitFailed===============' 'Channel: login failed' 'rewardVideoAd show' \
    '[error] rewardVideoAd error' 'RewardAd: the ad could not be played'
[ "$(ad_result)" = "the ad could not be played" ] || fail "ad result text: $(ad_result)"
echo "demo services: ok"
