#!/usr/bin/env node
// A stand-in for the hosted authentication and database service, for tests only. It speaks the
// service's public REST protocol as its published client (@supabase/auth-js) does:
//
//   POST   /auth/v1/signup?redirect_to=R          {email, password, data, code_challenge, code_challenge_method}
//   GET    /auth/v1/verify?token=T&type=signup|recovery&redirect_to=R   -> 303 to R?code=C (PKCE)
//   POST   /auth/v1/token?grant_type=password      {email, password}            -> session
//   POST   /auth/v1/token?grant_type=refresh_token {refresh_token}              -> session (rotated)
//   POST   /auth/v1/token?grant_type=pkce          {auth_code, code_verifier}   -> session
//   GET    /auth/v1/user                           -> user
//   PUT    /auth/v1/user                           {password, email, data}      -> user (an e-mail change mails both addresses)
//   POST   /auth/v1/recover?redirect_to=R          {email, code_challenge, code_challenge_method}
//   POST   /auth/v1/logout?scope=global|local|others
//   POST   /auth/v1/factors                        {friendly_name, factor_type: "totp", issuer}
//   POST   /auth/v1/factors/{id}/challenge         -> {id, type, expires_at}
//   POST   /auth/v1/factors/{id}/verify            {challenge_id, code}          -> session at aal2
//   DELETE /auth/v1/factors/{id}
//   POST   /rest/v1/rpc/delete_user                -> 204
//
// With --api-request-log the hosted API (api_standin.js) is served too, on --api-port (0: any).
// With --storage-dir the hosted storage is served too, on --storage-port (0: any): s3rver in this
// process with the bucket "bucket", which takes the access key "quarn-" + session id only while
// that session lives (and its own key "S3RVER", for the tests' independent client). Like s3rver,
// it does not check the signature.
// The TOTP enrolment's QR code is a real SVG from qrencode, of the otpauth URI it returns.
//
// Every request but the mailed verify link must carry "apikey" = the anonymous key; token, signup, recover and verify take
// the anonymous key as bearer, the rest the session's access token (HS256, checked here).
// Sign-up and recovery links go to the mailbox file, one JSON object a line. With --request-log
// every request's method, path and headers are appended there, one JSON object a line.
// Prints "auth stand-in listening on 127.0.0.1:PORT" once it serves.

'use strict';

const http = require('http');
const crypto = require('crypto');
const fs = require('fs');
const { execFileSync } = require('child_process');
const { URL } = require('url');

function parseArgs(argv) {
    const options = {
        port: 0, mailbox: null, anonKey: null, requestLog: null, tokenLifetime: 3600, apiPort: 0, apiRequestLog: null,
        storagePort: 0, storageDir: null,
    };
    for (let i = 2; i < argv.length; i += 2) {
        const value = argv[i + 1];
        switch (argv[i]) {
        case '--port': options.port = Number(value); break;
        case '--mailbox': options.mailbox = value; break;
        case '--anon-key': options.anonKey = value; break;
        case '--request-log': options.requestLog = value; break;
        case '--token-lifetime': options.tokenLifetime = Number(value); break;
        case '--api-port': options.apiPort = Number(value); break;
        case '--api-request-log': options.apiRequestLog = value; break;
        case '--storage-port': options.storagePort = Number(value); break;
        case '--storage-dir': options.storageDir = value; break;
        default: throw new Error('unknown option ' + argv[i]);
        }
    }
    if (!options.mailbox || !options.anonKey)
        throw new Error('--mailbox and --anon-key are required');
    return options;
}

const options = parseArgs(process.argv);
const jwtSecret = crypto.randomBytes(32);
const API_VERSION = '2024-01-01';

const users = new Map(); // id -> user record
const sessions = new Map(); // session id -> {id, userId, aal, amr, refreshToken, createdAt}
const refreshTokens = new Map(); // token -> {sessionId, revoked}
const verifyTokens = new Map(); // token -> {userId, type, redirectTo, codeChallenge, method}
const authCodes = new Map(); // code -> {userId, codeChallenge, method, type, expiresAt}
const challenges = new Map(); // id -> {factorId, expiresAt}

const nowSeconds = () => Math.floor(Date.now() / 1000);
const iso = (seconds) => new Date(seconds * 1000).toISOString();
const b64url = (buffer) => Buffer.from(buffer).toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
const randomToken = (bytes = 24) => b64url(crypto.randomBytes(bytes));

class ApiError extends Error {
    constructor(status, code, message) {
        super(message);
        this.status = status;
        this.code = code;
    }
}

// Passwords are kept as scrypt hashes with a salt each.
function hashPassword(password) {
    const salt = crypto.randomBytes(16);
    return { salt, hash: crypto.scryptSync(password, salt, 32) };
}
function passwordMatches(user, password) {
    const hash = crypto.scryptSync(password, user.password.salt, 32);
    return crypto.timingSafeEqual(hash, user.password.hash);
}

function signJwt(payload) {
    const head = b64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
    const body = b64url(JSON.stringify(payload));
    const signature = b64url(crypto.createHmac('sha256', jwtSecret).update(head + '.' + body).digest());
    return head + '.' + body + '.' + signature;
}
function verifyJwt(token) {
    const parts = String(token || '').split('.');
    if (parts.length !== 3)
        throw new ApiError(401, 'bad_jwt', 'invalid JWT: unable to parse or verify signature, token is malformed');
    const expected = b64url(crypto.createHmac('sha256', jwtSecret).update(parts[0] + '.' + parts[1]).digest());
    if (expected !== parts[2])
        throw new ApiError(401, 'bad_jwt', 'invalid JWT: unable to parse or verify signature, signature is invalid');
    const payload = JSON.parse(Buffer.from(parts[1], 'base64').toString('utf8'));
    if (payload.exp <= nowSeconds())
        throw new ApiError(401, 'bad_jwt', 'invalid JWT: unable to parse or verify signature, token has invalid claims: token is expired');
    return payload;
}

function publicFactor(factor) {
    return {
        id: factor.id, friendly_name: factor.friendly_name, factor_type: factor.factor_type,
        status: factor.status, created_at: factor.created_at, updated_at: factor.updated_at,
    };
}
function publicUser(user) {
    return {
        id: user.id,
        aud: 'authenticated',
        role: 'authenticated',
        email: user.email,
        email_confirmed_at: user.confirmed_at,
        phone: '',
        confirmation_sent_at: user.confirmation_sent_at,
        recovery_sent_at: user.recovery_sent_at,
        confirmed_at: user.confirmed_at,
        last_sign_in_at: user.last_sign_in_at,
        app_metadata: { provider: 'email', providers: ['email'] },
        user_metadata: Object.assign({ email: user.email, email_verified: !!user.confirmed_at, phone_verified: false, sub: user.id }, user.data),
        identities: [{
            identity_id: user.identityId,
            id: user.id,
            user_id: user.id,
            identity_data: { email: user.email, email_verified: !!user.confirmed_at, phone_verified: false, sub: user.id },
            provider: 'email',
            last_sign_in_at: user.last_sign_in_at,
            created_at: user.created_at,
            updated_at: user.updated_at,
            email: user.email,
        }],
        created_at: user.created_at,
        updated_at: user.updated_at,
        is_anonymous: false,
        factors: user.factors.length ? user.factors.map(publicFactor) : undefined,
    };
}

function userByEmail(email) {
    const wanted = String(email || '').trim().toLowerCase();
    for (const user of users.values())
        if (user.email === wanted)
            return user;
    return null;
}

function issueSession(session) {
    const user = users.get(session.userId);
    const now = nowSeconds();
    const refreshToken = randomToken(9);
    refreshTokens.set(refreshToken, { sessionId: session.id, revoked: false });
    session.refreshToken = refreshToken;
    session.updatedAt = now;
    const accessToken = signJwt({
        iss: 'http://127.0.0.1:' + server.address().port + '/auth/v1',
        sub: user.id,
        aud: 'authenticated',
        exp: now + options.tokenLifetime,
        iat: now,
        email: user.email,
        phone: '',
        app_metadata: { provider: 'email', providers: ['email'] },
        user_metadata: { email: user.email, sub: user.id },
        role: 'authenticated',
        aal: session.aal,
        amr: session.amr,
        session_id: session.id,
        is_anonymous: false,
    });
    return {
        access_token: accessToken,
        token_type: 'bearer',
        expires_in: options.tokenLifetime,
        expires_at: now + options.tokenLifetime,
        refresh_token: refreshToken,
        user: publicUser(user),
    };
}

function newSession(user, method, req) {
    const session = {
        id: crypto.randomUUID(), userId: user.id, aal: 'aal1', amr: [{ method, timestamp: nowSeconds() }],
        userAgent: req.headers['user-agent'] || '', ip: req.socket.remoteAddress || '', createdAt: nowSeconds(),
    };
    sessions.set(session.id, session);
    user.last_sign_in_at = iso(nowSeconds());
    return issueSession(session);
}

// The bearer's session: a valid access token whose session still exists.
function requireSession(req) {
    const match = /^Bearer (.+)$/.exec(req.headers.authorization || '');
    if (!match || match[1] === options.anonKey)
        throw new ApiError(401, 'no_authorization', 'This endpoint requires a valid Bearer token');
    const claims = verifyJwt(match[1]);
    const session = sessions.get(claims.session_id);
    const user = users.get(claims.sub);
    if (!session || !user)
        throw new ApiError(403, 'session_not_found', 'Session from session_id claim in JWT does not exist');
    return { session, user, claims };
}

function writeMail(to, type, link) {
    fs.appendFileSync(options.mailbox, JSON.stringify({ to, type, link }) + '\n');
}

function verifyLink(req, type, user, redirectTo, body) {
    const token = randomToken();
    verifyTokens.set(token, {
        userId: user.id, type, redirectTo,
        codeChallenge: body.code_challenge || null,
        method: String(body.code_challenge_method || 'plain').toLowerCase(),
    });
    const origin = 'http://' + req.headers.host;
    return origin + '/auth/v1/verify?token=' + encodeURIComponent(token) + '&type=' + type
        + (redirectTo ? '&redirect_to=' + encodeURIComponent(redirectTo) : '');
}

const EMAIL = /^[^\s@]{1,64}@[^\s@]+\.[^\s@]+$/;

function signup(req, url, body) {
    const email = String(body.email || '').trim().toLowerCase();
    if (!EMAIL.test(email))
        throw new ApiError(400, 'validation_failed', 'Unable to validate email address: invalid format');
    if (typeof body.password !== 'string' || body.password.length < 6)
        throw new ApiError(422, 'weak_password', 'Password should be at least 6 characters.');
    if (userByEmail(email))
        throw new ApiError(422, 'user_already_exists', 'User already registered');
    const now = iso(nowSeconds());
    const user = {
        id: crypto.randomUUID(), identityId: crypto.randomUUID(), email, password: hashPassword(body.password),
        data: body.data || {}, created_at: now, updated_at: now, confirmed_at: undefined,
        confirmation_sent_at: now, factors: [],
    };
    users.set(user.id, user);
    writeMail(email, 'signup', verifyLink(req, 'signup', user, url.searchParams.get('redirect_to'), body));
    return [200, publicUser(user)];
}

function verify(req, url) {
    const entry = verifyTokens.get(url.searchParams.get('token') || '');
    const type = url.searchParams.get('type');
    if (!entry || entry.type !== type)
        throw new ApiError(403, 'otp_expired', 'Email link is invalid or has expired');
    verifyTokens.delete(url.searchParams.get('token'));
    const user = users.get(entry.userId);
    if (type === 'signup') {
        user.confirmed_at = iso(nowSeconds());
        user.updated_at = user.confirmed_at;
    }
    const redirectTo = url.searchParams.get('redirect_to') || entry.redirectTo;
    if (!entry.codeChallenge || !redirectTo)
        return [200, { message: 'verified' }];
    const code = crypto.randomUUID();
    authCodes.set(code, {
        userId: user.id, codeChallenge: entry.codeChallenge, method: entry.method, type,
        expiresAt: nowSeconds() + 300,
    });
    const target = redirectTo + (redirectTo.includes('?') ? '&' : '?') + 'code=' + encodeURIComponent(code);
    return [303, null, { Location: target }];
}

function tokenGrant(req, url, body) {
    switch (url.searchParams.get('grant_type')) {
    case 'password': {
        const user = userByEmail(body.email);
        if (!user || typeof body.password !== 'string' || !passwordMatches(user, body.password))
            throw new ApiError(400, 'invalid_credentials', 'Invalid login credentials');
        if (!user.confirmed_at)
            throw new ApiError(400, 'email_not_confirmed', 'Email not confirmed');
        return [200, newSession(user, 'password', req)];
    }
    case 'refresh_token': {
        const entry = refreshTokens.get(String(body.refresh_token || ''));
        if (!entry)
            throw new ApiError(400, 'refresh_token_not_found', 'Invalid Refresh Token: Refresh Token Not Found');
        if (entry.revoked)
            throw new ApiError(400, 'refresh_token_already_used', 'Invalid Refresh Token: Already Used');
        const session = sessions.get(entry.sessionId);
        if (!session)
            throw new ApiError(400, 'session_not_found', 'Invalid Refresh Token: Session Expired');
        entry.revoked = true;
        return [200, issueSession(session)];
    }
    case 'pkce': {
        const entry = authCodes.get(String(body.auth_code || ''));
        if (!entry || entry.expiresAt < nowSeconds())
            throw new ApiError(404, 'flow_state_not_found', 'invalid flow state, no valid flow state found');
        const verifier = String(body.code_verifier || '');
        const computed = entry.method === 's256' ? b64url(crypto.createHash('sha256').update(verifier).digest()) : verifier;
        if (computed !== entry.codeChallenge)
            throw new ApiError(403, 'bad_code_verifier', 'code challenge does not match previously saved code verifier');
        authCodes.delete(String(body.auth_code));
        return [200, newSession(users.get(entry.userId), entry.type === 'recovery' ? 'recovery' : 'otp', req)];
    }
    default:
        throw new ApiError(400, 'unsupported_grant_type', 'unsupported_grant_type');
    }
}

function hasVerifiedFactor(user) {
    return user.factors.some((f) => f.status === 'verified');
}

function updateUser(req, body) {
    const { session, user } = requireSession(req);
    if (body.password !== undefined) {
        if (hasVerifiedFactor(user) && session.aal !== 'aal2')
            throw new ApiError(401, 'insufficient_aal', 'AAL2 session is required to update email or password when MFA is enabled.');
        if (typeof body.password !== 'string' || body.password.length < 6)
            throw new ApiError(422, 'weak_password', 'Password should be at least 6 characters.');
        if (passwordMatches(user, body.password))
            throw new ApiError(422, 'same_password', 'New password should be different from the old password.');
        user.password = hashPassword(body.password);
    }
    if (body.email !== undefined) {
        if (hasVerifiedFactor(user) && session.aal !== 'aal2')
            throw new ApiError(401, 'insufficient_aal', 'AAL2 session is required to update email or password when MFA is enabled.');
        const email = String(body.email || '').trim().toLowerCase();
        if (!EMAIL.test(email))
            throw new ApiError(400, 'validation_failed', 'Unable to validate email address: invalid format');
        if (userByEmail(email))
            throw new ApiError(422, 'email_exists', 'A user with this email address has already been registered');
        user.new_email = email;
        // Both mailboxes confirm the change, as the service asks by default.
        writeMail(user.email, 'email_change', 'http://' + req.headers.host + '/auth/v1/verify?type=email_change');
        writeMail(email, 'email_change', 'http://' + req.headers.host + '/auth/v1/verify?type=email_change');
    }
    if (body.data && typeof body.data === 'object')
        Object.assign(user.data, body.data);
    user.updated_at = iso(nowSeconds());
    return [200, publicUser(user)];
}

function recover(req, url, body) {
    const user = userByEmail(body.email);
    if (user) {
        user.recovery_sent_at = iso(nowSeconds());
        writeMail(user.email, 'recovery', verifyLink(req, 'recovery', user, url.searchParams.get('redirect_to'), body));
    }
    return [200, {}];
}

function logout(req, url) {
    const { session, user } = requireSession(req);
    const scope = url.searchParams.get('scope') || 'global';
    for (const [id, other] of sessions) {
        const same = id === session.id;
        if (other.userId === user.id && (scope === 'global' || (scope === 'local' && same) || (scope === 'others' && !same)))
            sessions.delete(id);
    }
    return [204, null];
}

// RFC 4648 base32, as authenticator apps and oathtool read TOTP secrets.
const BASE32 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
function base32Encode(buffer) {
    let bits = 0, value = 0, out = '';
    for (const byte of buffer) {
        value = (value << 8) | byte;
        bits += 8;
        while (bits >= 5) {
            out += BASE32[(value >>> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    if (bits > 0)
        out += BASE32[(value << (5 - bits)) & 31];
    return out;
}
function base32Decode(text) {
    let bits = 0, value = 0;
    const out = [];
    for (const ch of text.replace(/=+$/, '')) {
        value = (value << 5) | BASE32.indexOf(ch);
        bits += 5;
        if (bits >= 8) {
            out.push((value >>> (bits - 8)) & 255);
            bits -= 8;
        }
    }
    return Buffer.from(out);
}
function totpAt(secret, step) {
    const counter = Buffer.alloc(8);
    counter.writeBigUInt64BE(BigInt(step));
    const mac = crypto.createHmac('sha1', base32Decode(secret)).update(counter).digest();
    const offset = mac[mac.length - 1] & 15;
    const number = (mac.readUInt32BE(offset) & 0x7fffffff) % 1000000;
    return String(number).padStart(6, '0');
}
function totpMatches(secret, code) {
    const step = Math.floor(Date.now() / 30000);
    return [step - 1, step, step + 1].some((s) => totpAt(secret, s) === code);
}

function findFactor(user, id) {
    const factor = user.factors.find((f) => f.id === id);
    if (!factor)
        throw new ApiError(404, 'mfa_factor_not_found', 'Factor not found');
    return factor;
}

function enrollFactor(req, body) {
    const { user } = requireSession(req);
    if (body.factor_type !== 'totp')
        throw new ApiError(422, 'mfa_factor_type_unsupported', 'Only totp factors are offered here');
    const name = body.friendly_name || '';
    if (name && user.factors.some((f) => f.friendly_name === name))
        throw new ApiError(422, 'mfa_factor_name_conflict', 'A factor with the friendly name "' + name + '" for this user already exists');
    const now = iso(nowSeconds());
    const secret = base32Encode(crypto.randomBytes(20));
    const factor = {
        id: crypto.randomUUID(), friendly_name: name, factor_type: 'totp', status: 'unverified',
        created_at: now, updated_at: now, secret,
    };
    user.factors.push(factor);
    const issuer = body.issuer || 'Halvane';
    const uri = 'otpauth://totp/' + encodeURIComponent(issuer) + ':' + encodeURIComponent(user.email)
        + '?secret=' + secret + '&issuer=' + encodeURIComponent(issuer);
    return [200, {
        id: factor.id, type: 'totp', friendly_name: name,
        totp: { qr_code: qrSvg(uri), secret, uri },
    }];
}

function qrSvg(text) {
    return execFileSync('qrencode', ['-t', 'SVG', '-m', '2', '-o', '-', text], { encoding: 'utf8' });
}

function challengeFactor(req, factorId) {
    const { user } = requireSession(req);
    findFactor(user, factorId);
    const id = crypto.randomUUID();
    const expiresAt = nowSeconds() + 300;
    challenges.set(id, { factorId, expiresAt });
    return [200, { id, type: 'totp', expires_at: expiresAt }];
}

function verifyFactor(req, factorId, body) {
    const { session, user } = requireSession(req);
    const factor = findFactor(user, factorId);
    const challenge = challenges.get(String(body.challenge_id || ''));
    if (!challenge || challenge.factorId !== factorId)
        throw new ApiError(404, 'mfa_challenge_not_found', 'MFA factor with the provided challenge ID not found');
    if (challenge.expiresAt < nowSeconds())
        throw new ApiError(422, 'mfa_challenge_expired', 'MFA challenge has expired, verify against another challenge or create a new challenge.');
    if (!totpMatches(factor.secret, String(body.code || '')))
        throw new ApiError(422, 'mfa_verification_failed', 'Invalid TOTP code entered');
    challenges.delete(String(body.challenge_id));
    factor.status = 'verified';
    factor.updated_at = iso(nowSeconds());
    session.aal = 'aal2';
    session.amr = [{ method: 'totp', timestamp: nowSeconds() }].concat(session.amr);
    const old = refreshTokens.get(session.refreshToken);
    if (old)
        old.revoked = true;
    return [200, issueSession(session)];
}

function unenrollFactor(req, factorId) {
    const { session, user } = requireSession(req);
    const factor = findFactor(user, factorId);
    if (factor.status === 'verified' && session.aal !== 'aal2')
        throw new ApiError(401, 'insufficient_aal', 'AAL2 required to unenroll verified factor');
    user.factors = user.factors.filter((f) => f.id !== factorId);
    return [200, { id: factorId }];
}

function deleteUser(req) {
    const { user } = requireSession(req);
    users.delete(user.id);
    for (const [id, session] of sessions)
        if (session.userId === user.id)
            sessions.delete(id);
    return [204, null];
}

function route(req, url, body) {
    const path = url.pathname;
    const anonBearer = () => {
        if (req.headers.authorization !== 'Bearer ' + options.anonKey)
            throw new ApiError(401, 'no_authorization', 'This endpoint requires the anonymous key as Bearer token');
    };
    if (req.method === 'POST' && path === '/auth/v1/signup') { anonBearer(); return signup(req, url, body); }
    if (req.method === 'GET' && path === '/auth/v1/verify') return verify(req, url);
    if (req.method === 'POST' && path === '/auth/v1/token') { anonBearer(); return tokenGrant(req, url, body); }
    if (req.method === 'GET' && path === '/auth/v1/user') return [200, publicUser(requireSession(req).user)];
    if (req.method === 'PUT' && path === '/auth/v1/user') return updateUser(req, body);
    if (req.method === 'POST' && path === '/auth/v1/recover') { anonBearer(); return recover(req, url, body); }
    if (req.method === 'POST' && path === '/auth/v1/logout') return logout(req, url);
    if (req.method === 'POST' && path === '/auth/v1/factors') return enrollFactor(req, body);
    let match = /^\/auth\/v1\/factors\/([^/]+)\/(challenge|verify)$/.exec(path);
    if (match && req.method === 'POST')
        return match[2] === 'challenge' ? challengeFactor(req, match[1]) : verifyFactor(req, match[1], body);
    match = /^\/auth\/v1\/factors\/([^/]+)$/.exec(path);
    if (match && req.method === 'DELETE') return unenrollFactor(req, match[1]);
    if (req.method === 'POST' && path === '/rest/v1/rpc/delete_user') return deleteUser(req);
    throw new ApiError(404, 'not_found', 'Not found');
}

const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', () => {
        const url = new URL(req.url, 'http://' + req.headers.host);
        if (options.requestLog)
            fs.appendFileSync(options.requestLog, JSON.stringify({ method: req.method, path: url.pathname, query: url.search, headers: req.headers }) + '\n');
        const headers = { 'X-Supabase-Api-Version': API_VERSION };
        let status, reply, extra;
        try {
            // Mailed links are opened by a browser, without the key.
            const open = req.method === 'GET' && url.pathname === '/auth/v1/verify';
            if (!open && req.headers.apikey !== options.anonKey)
                throw new ApiError(401, 'no_api_key', 'No API key found in request');
            let body = {};
            if (chunks.length) {
                try {
                    body = JSON.parse(Buffer.concat(chunks).toString('utf8'));
                } catch (e) {
                    throw new ApiError(400, 'bad_json', 'Could not parse request body as JSON');
                }
            }
            [status, reply, extra] = route(req, url, body);
        } catch (error) {
            if (!(error instanceof ApiError))
                console.error(error);
            status = error.status || 500;
            reply = { code: error.code || 'unexpected_failure', msg: error.message, error_code: error.code || 'unexpected_failure' };
        }
        Object.assign(headers, extra || {});
        if (reply === null) {
            res.writeHead(status, headers);
            res.end();
            return;
        }
        headers['Content-Type'] = 'application/json';
        res.writeHead(status, headers);
        res.end(JSON.stringify(reply));
    });
});

server.listen(options.port, '127.0.0.1', () => {
    console.log('auth stand-in listening on 127.0.0.1:' + server.address().port);
});
if (options.apiRequestLog)
    require('./api_standin.js')({
        port: options.apiPort, requestLog: options.apiRequestLog, verifyJwt, sessions, users, nowSeconds, iso, ApiError,
    });
if (options.storageDir)
    startStorage();

// The hosted storage: s3rver's key registry answers for the live sessions' keys.
function startStorage() {
    const npm = require('path').join(__dirname, '..', 'npm', 'node_modules');
    const S3rver = require(require('path').join(npm, 's3rver'));
    const AWSAccount = require(require('path').join(npm, 's3rver', 'lib', 'models', 'account'));
    const ownKeys = AWSAccount.registry;
    AWSAccount.registry = {
        get(accessKeyId) {
            const match = /^quarn-(.+)$/.exec(String(accessKeyId || ''));
            if (match) {
                const session = sessions.get(match[1]);
                return session && users.get(session.userId) ? AWSAccount.DUMMY_ACCOUNT : undefined;
            }
            return ownKeys.get(accessKeyId);
        },
        set: (key, value) => ownKeys.set(key, value),
        delete: (key) => ownKeys.delete(key),
    };
    const storage = new S3rver({
        address: '127.0.0.1', port: options.storagePort, directory: options.storageDir, silent: true,
        vhostBuckets: false, configureBuckets: [{ name: 'bucket' }],
    });
    storage.run((error, address) => {
        if (error) {
            console.error(error);
            process.exit(1);
        }
        console.log('storage stand-in listening on 127.0.0.1:' + address.port);
    });
}

process.on('SIGTERM', () => server.close(() => process.exit(0)));
