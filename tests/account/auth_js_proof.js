// Drives the published hosted-auth client (@supabase/auth-js, pinned in tests/support/npm) against
// the auth stand-in: sign-up with a mailed PKCE link, sign-in, refresh, TOTP enrolment with
// oathtool codes, sign-out, password recovery; the hosted API stand-in takes the tokens that
// client holds and no other. Exits 0 and prints "proof ok" when every step holds.
// Usage: node auth_js_proof.js NODE_MODULES ORIGIN ANON_KEY MAILBOX API_ORIGIN
'use strict';

const path = require('path');
const fs = require('fs');
const { execFileSync } = require('child_process');

const [nodeModules, origin, anonKey, mailbox, apiOrigin] = process.argv.slice(2);
const { GoTrueClient } = require(path.join(nodeModules, '@supabase/auth-js'));

function check(condition, what) {
    if (!condition)
        throw new Error('failed: ' + what);
    console.log('ok: ' + what);
}

function client() {
    return new GoTrueClient({
        url: origin + '/auth/v1',
        headers: { apikey: anonKey, Authorization: 'Bearer ' + anonKey },
        autoRefreshToken: false,
        persistSession: false,
        flowType: 'pkce',
    });
}

function lastMail(to, type) {
    const mails = fs.readFileSync(mailbox, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
    return mails.filter((m) => m.to === to && m.type === type).pop();
}

async function codeFromLink(link) {
    const reply = await fetch(link, { redirect: 'manual' });
    check(reply.status === 303, 'the mailed link redirects');
    return new URL(reply.headers.get('location')).searchParams.get('code');
}

function claims(token) {
    return JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString('utf8'));
}

async function main() {
    const email = 'proof-' + Date.now() + '@example.com';
    const password = 'first-Password-1';
    const auth = client();

    const signUp = await auth.signUp({ email, password, options: { emailRedirectTo: 'halvane://halvane/login' } });
    check(!signUp.error && signUp.data.user && signUp.data.user.email === email && !signUp.data.session,
        'sign-up gives an account awaiting confirmation');
    const early = await auth.signInWithPassword({ email, password });
    check(early.error && early.error.code === 'email_not_confirmed', 'sign-in before confirmation is refused');

    const link = lastMail(email, 'signup').link;
    const code = await codeFromLink(link);
    check(!!code, 'the link carries a code');
    const exchanged = await auth.exchangeCodeForSession(code);
    check(!exchanged.error && exchanged.data.session && exchanged.data.session.user.email === email,
        'PKCE exchange gives a session');
    check(typeof claims(exchanged.data.session.access_token).session_id === 'string', 'access token carries session_id');
    check((await auth.signOut()).error === null, 'sign-out after the exchange');

    const wrong = await auth.signInWithPassword({ email, password: 'wrong-one' });
    check(wrong.error && wrong.error.message === 'Invalid login credentials', 'wrong password is refused with the message');

    const signIn = await auth.signInWithPassword({ email, password });
    check(!signIn.error && signIn.data.session, 'password sign-in');
    const first = signIn.data.session;
    const refreshed = await auth.refreshSession();
    check(!refreshed.error && refreshed.data.session.refresh_token !== first.refresh_token, 'refresh rotates the refresh token');
    check(claims(refreshed.data.session.access_token).session_id === claims(first.access_token).session_id,
        'refresh keeps the session id');
    const reused = await client().refreshSession({ refresh_token: first.refresh_token });
    check(reused.error && reused.error.code === 'refresh_token_already_used', 'a rotated refresh token is refused');

    const user = await auth.getUser();
    check(!user.error && user.data.user.id === first.user.id, 'user GET');
    const updated = await auth.updateUser({ data: { greeting: 'hello' } });
    check(!updated.error && updated.data.user.user_metadata.greeting === 'hello', 'user PUT');

    const enrolled = await auth.mfa.enroll({ factorType: 'totp', friendlyName: 'proof', issuer: 'Halvane' });
    check(!enrolled.error && enrolled.data.totp.secret, 'TOTP enrolment gives a secret');
    const factorId = enrolled.data.id;
    const challenge = await auth.mfa.challenge({ factorId });
    check(!challenge.error && challenge.data.id, 'challenge');
    const otp = execFileSync('oathtool', ['--totp', '-b', enrolled.data.totp.secret]).toString().trim();
    const bad = await auth.mfa.verify({ factorId, challengeId: challenge.data.id, code: otp === '000000' ? '111111' : '000000' });
    check(bad.error && bad.error.code === 'mfa_verification_failed', 'a wrong code is refused');
    const verified = await auth.mfa.verify({ factorId, challengeId: challenge.data.id, code: otp });
    check(!verified.error && claims(verified.data.access_token).aal === 'aal2', 'verify with the oathtool code raises to aal2');
    const levels = await auth.mfa.getAuthenticatorAssuranceLevel();
    check(levels.data.currentLevel === 'aal2' && levels.data.nextLevel === 'aal2', 'assurance levels after verification');

    check((await auth.signOut()).error === null, 'sign-out');
    check((await auth.getSession()).data.session === null, 'no session after sign-out');
    const stale = await auth.refreshSession({ refresh_token: verified.data.refresh_token });
    check(stale.error, 'the signed-out session cannot be refreshed');

    const again = await auth.signInWithPassword({ email, password });
    check(!again.error, 'sign-in again');
    const levelsAgain = await auth.mfa.getAuthenticatorAssuranceLevel();
    check(levelsAgain.data.currentLevel === 'aal1' && levelsAgain.data.nextLevel === 'aal2', 'a second factor is needed');
    const factors = await auth.mfa.listFactors();
    check(!factors.error && factors.data.totp.length === 1 && factors.data.totp[0].id === factorId, 'list factors');
    const refused = await auth.updateUser({ password: 'second-Password-2' });
    check(refused.error && refused.error.code === 'insufficient_aal', 'password change needs aal2');
    const challenge2 = await auth.mfa.challenge({ factorId });
    const verified2 = await auth.mfa.verify({ factorId, challengeId: challenge2.data.id,
        code: execFileSync('oathtool', ['--totp', '-b', enrolled.data.totp.secret]).toString().trim() });
    check(!verified2.error, 'second verification');
    const token = (await auth.getSession()).data.session.access_token;
    const listed = await fetch(apiOrigin + '/api/sessions', { headers: { Authorization: 'Bearer ' + token } });
    check(listed.status === 200, 'the API takes the client\'s access token');
    const claim = JSON.parse(Buffer.from(token.split('.')[1], 'base64').toString('utf8')).session_id;
    const sessions = (await listed.json()).sessions;
    check(sessions.some((s) => s.id === claim && s.aal === 'aal2' && s.createdAt && s.updatedAt), 'the API lists the current session at aal2');
    const forged = token.slice(0, token.lastIndexOf('.') + 1) + 'AAAA';
    const refusedApi = await fetch(apiOrigin + '/api/keys', { headers: { Authorization: 'Bearer ' + forged } });
    check(refusedApi.status === 401, 'the API refuses a token the service did not sign');
    const unenrolled = await auth.mfa.unenroll({ factorId });
    check(!unenrolled.error && unenrolled.data.id === factorId, 'unenrol');
    check((await auth.signOut()).error === null, 'sign-out after unenrol');

    const reset = await auth.resetPasswordForEmail(email, { redirectTo: 'halvane://halvane/password-change' });
    check(!reset.error, 'recovery request');
    const recoveryCode = await codeFromLink(lastMail(email, 'recovery').link);
    const recovered = await auth.exchangeCodeForSession(recoveryCode);
    check(!recovered.error && recovered.data.session && recovered.data.redirectType === 'PASSWORD_RECOVERY',
        'recovery link exchange gives a session');
    const changed = await auth.updateUser({ password: 'second-Password-2' });
    check(!changed.error, 'password set after recovery');
    check((await auth.signOut()).error === null, 'sign-out after recovery');
    const withNew = await auth.signInWithPassword({ email, password: 'second-Password-2' });
    check(!withNew.error && withNew.data.session, 'sign-in with the new password');

    console.log('proof ok');
}

main().catch((error) => {
    console.error(error && error.stack ? error.stack : error);
    process.exit(1);
});
