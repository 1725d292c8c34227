// The hosted API stand-in, served by the auth stand-in's process on a port of its own so that
// both share one set of users and sessions. It trusts only access tokens the auth stand-in
// signed (same secret, session still alive):
//
//   GET    /api/keys                    -> {keys: [HostedAccessKey without applicationKey]}
//   POST   /api/keys                    {accessType, bucketName?, keyName?} -> HostedAccessKey with applicationKey
//   DELETE /api/keys/{accessKeyId}      -> 204
//   GET    /api/sessions                -> {sessions: [{id, userAgent, ip, aal, createdAt, updatedAt}]}
//   DELETE /api/session/{id}            -> 204 (the session's refresh token stops working)
//   GET    /api/account                 -> {quotaBytes, usedBytes, quotaExceeded, revisionCount}
//   GET    /api/get-replication-info    -> {replicationName, expireAt}
//
// Test control, not part of the service:
//   POST   /__standin/script            {method, path, status, body?} the next matching request gets this reply
//   POST   /__standin/account           {userId, ...fields} the account reply of that user
//
// Each request is appended to the request log as {method, path, headers: [[name, value]...] as
// sent (names keep their case), body: text}.

'use strict';

const http = require('http');
const crypto = require('crypto');
const fs = require('fs');
const { URL } = require('url');

const ACCESS_TYPES = ['read', 'write', 'read_write'];

module.exports = function startApiStandIn(shared) {
    const { port, requestLog, verifyJwt, sessions, users, nowSeconds, iso, ApiError } = shared;
    const keys = new Map(); // userId -> [key]
    const accounts = new Map(); // userId -> account reply
    const scripts = []; // {method, path, status, body}

    function requireUser(req) {
        const match = /^Bearer (.+)$/.exec(req.headers.authorization || '');
        if (!match)
            throw new ApiError(401, 'no_authorization', 'Missing bearer token');
        const claims = verifyJwt(match[1]);
        if (!sessions.get(claims.session_id) || !users.get(claims.sub))
            throw new ApiError(401, 'session_not_found', 'Session does not exist');
        return claims;
    }

    function publicKey(key, withSecret) {
        return {
            accessKeyId: key.accessKeyId,
            applicationKey: withSecret ? key.applicationKey : undefined,
            bucketName: key.bucketName,
            keyName: key.keyName,
            accessType: key.accessType,
            createdAt: key.createdAt,
        };
    }

    function route(req, url, text) {
        const path = url.pathname;
        if (req.method === 'POST' && path === '/__standin/script') {
            scripts.push(JSON.parse(text));
            return [200, {}];
        }
        if (req.method === 'POST' && path === '/__standin/account') {
            const body = JSON.parse(text);
            accounts.set(body.userId, body.reply);
            return [200, {}];
        }
        const claims = requireUser(req);
        const userId = claims.sub;
        const own = keys.get(userId) || [];
        keys.set(userId, own);
        if (req.method === 'GET' && path === '/api/keys')
            return [200, { keys: own.map((k) => publicKey(k, false)) }];
        if (req.method === 'POST' && path === '/api/keys') {
            let body;
            try {
                body = JSON.parse(text);
            } catch (e) {
                throw new ApiError(400, 'bad_json', 'Body is not JSON');
            }
            if (!ACCESS_TYPES.includes(body.accessType))
                throw new ApiError(400, 'bad_access_type', 'Unknown access type');
            if (body.keyName !== undefined && (typeof body.keyName !== 'string' || body.keyName.length > 32))
                throw new ApiError(400, 'bad_key_name', 'Key name too long');
            const key = {
                accessKeyId: 'HK' + crypto.randomBytes(9).toString('hex').toUpperCase(),
                applicationKey: crypto.randomBytes(24).toString('base64'),
                bucketName: typeof body.bucketName === 'string' ? body.bucketName : undefined,
                keyName: typeof body.keyName === 'string' ? body.keyName : undefined,
                accessType: body.accessType,
                createdAt: iso(nowSeconds()),
            };
            own.push(key);
            return [200, publicKey(key, true)];
        }
        let match = /^\/api\/keys\/([^/]+)$/.exec(path);
        if (match && req.method === 'DELETE') {
            const index = own.findIndex((k) => k.accessKeyId === decodeURIComponent(match[1]));
            if (index < 0)
                throw new ApiError(404, 'not_found', 'No such key');
            own.splice(index, 1);
            return [204, null];
        }
        if (req.method === 'GET' && path === '/api/sessions') {
            const list = [];
            for (const session of sessions.values()) {
                if (session.userId === userId)
                    list.push({
                        id: session.id, userAgent: session.userAgent || '', ip: session.ip || '', aal: session.aal,
                        createdAt: iso(session.createdAt), updatedAt: iso(session.updatedAt || session.createdAt),
                    });
            }
            return [200, { sessions: list }];
        }
        match = /^\/api\/session\/([^/]+)$/.exec(path);
        if (match && req.method === 'DELETE') {
            const session = sessions.get(decodeURIComponent(match[1]));
            if (!session || session.userId !== userId)
                throw new ApiError(404, 'not_found', 'No such session');
            sessions.delete(session.id);
            return [204, null];
        }
        if (req.method === 'GET' && path === '/api/account')
            return [200, accounts.get(userId) || { quotaBytes: 10000000000, usedBytes: 0, quotaExceeded: false, revisionCount: 0 }];
        if (req.method === 'GET' && path === '/api/get-replication-info')
            return [200, { replicationName: 'replication-' + userId, expireAt: iso(nowSeconds() + 3600) }];
        throw new ApiError(404, 'not_found', 'Not found');
    }

    const server = http.createServer((req, res) => {
        const chunks = [];
        req.on('data', (chunk) => chunks.push(chunk));
        req.on('end', () => {
            const url = new URL(req.url, 'http://' + req.headers.host);
            const text = Buffer.concat(chunks).toString('utf8');
            if (requestLog && !url.pathname.startsWith('/__standin/')) {
                const headers = [];
                for (let i = 0; i + 1 < req.rawHeaders.length; i += 2)
                    headers.push([req.rawHeaders[i], req.rawHeaders[i + 1]]);
                fs.appendFileSync(requestLog, JSON.stringify({ method: req.method, path: url.pathname, headers, body: text }) + '\n');
            }
            let status, reply;
            const scripted = scripts.findIndex((s) => s.method === req.method && s.path === url.pathname);
            try {
                if (scripted >= 0) {
                    requireUser(req);
                    const script = scripts.splice(scripted, 1)[0];
                    status = script.status;
                    reply = script.body === undefined ? null : script.body;
                } else {
                    [status, reply] = route(req, url, text);
                }
            } catch (error) {
                if (!(error instanceof ApiError))
                    console.error(error);
                status = error.status || 500;
                reply = { error: error.code || 'unexpected_failure', message: error.message };
            }
            if (reply === null) {
                res.writeHead(status);
                res.end();
                return;
            }
            res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8' });
            res.end(typeof reply === 'string' ? reply : JSON.stringify(reply));
        });
    });
    server.listen(port, '127.0.0.1', () => {
        console.log('api stand-in listening on 127.0.0.1:' + server.address().port);
    });
    return server;
};
