'use strict';
// The page of xyzkit html: the scene of the data block #scene drawn with
// WebGL as the viewers draw it, turning about one axis, or lit as render
// draws it, turning about the up axis.  Wide lines are
// drawn as quads shaped as Mesa shapes them, since WebGL's own lines are
// 1 pixel wide; points are GL points, cut round in the shader.
(function () {
  const scene = JSON.parse(document.getElementById('scene').textContent);
  const look = scene.look;
  const canvas = document.getElementById('view');

  // The state scripts and tests read; ready once the first frame is drawn.
  const view = {
    ready: false,
    angles: scene.angles.slice(),
    axis: 2,
    // The shaded look's camera, which turns about the up axis.
    azimuth: scene.camera.azimuth,
    elevation: scene.camera.elevation,
    turning: !scene.still,
    zoom: scene.zoom,
    style: scene.style,
    panel: false,
    webgl: 0,
    frames: 0,
    error: null,
    counts: scene.counts,
  };
  window.xyzkitView = view;

  function fail(message) {
    view.error = message;
    const note = document.getElementById('failure');
    note.textContent = message;
    note.hidden = false;
  }

  // Arrays: base64 of deflated byte planes (see page_data.hpp).
  function base64Bytes(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let k = 0; k < binary.length; k++) bytes[k] = binary.charCodeAt(k);
    return bytes;
  }

  async function inflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  async function unpack(packed, Type) {
    const n = packed.count;
    const planes = n > 0 ? await inflate(base64Bytes(packed.base64)) : new Uint8Array(0);
    if (planes.length !== 4 * n) throw new Error('the page\'s data is damaged');
    const bytes = new Uint8Array(4 * n);
    for (let plane = 0; plane < 4; plane++) {
      const base = plane * n;
      for (let k = 0; k < n; k++) bytes[4 * k + plane] = planes[base + k];
    }
    const values = new Type(bytes.buffer);
    if (packed.delta) for (let k = 1; k < n; k++) values[k] += values[k - 1];
    return values;
  }

  // The scene's primitives: triangles of the faces (each face a fan, as
  // a polygon is drawn), segments of the outlines or lines, the points.
  function triangles(sizes, corners) {
    let count = 0;
    for (let f = 0; f < sizes.length; f++) if (sizes[f] >= 3) count += sizes[f] - 2;
    const out = new Uint32Array(3 * count);
    let at = 0;
    let start = 0;
    for (let f = 0; f < sizes.length; f++) {
      const n = sizes[f];
      for (let j = 1; j + 1 < n; j++) {
        out[at++] = corners[start];
        out[at++] = corners[start + j];
        out[at++] = corners[start + j + 1];
      }
      start += n;
    }
    return out;
  }

  // The segments' ends as coordinates: closed outlines of faces, or open
  // strips of lines; with the points' colours (4 bytes a point), the
  // ends' colours too.
  function segments(xyz, sizes, corners, closed, rgb) {
    let count = 0;
    for (let f = 0; f < sizes.length; f++) {
      const n = sizes[f];
      count += closed ? (n >= 2 ? n : 0) : Math.max(n - 1, 0);
    }
    const out = new Float32Array(6 * count);
    const tints = rgb ? new Uint8Array(8 * count) : null;
    let at = 0;
    let start = 0;
    const put = (a, b) => {
      out[at] = xyz[3 * a]; out[at + 1] = xyz[3 * a + 1]; out[at + 2] = xyz[3 * a + 2];
      out[at + 3] = xyz[3 * b]; out[at + 4] = xyz[3 * b + 1]; out[at + 5] = xyz[3 * b + 2];
      if (tints) {
        const t = (at / 6) * 8;
        for (let k = 0; k < 3; k++) {
          tints[t + k] = rgb[4 * a + k];
          tints[t + 4 + k] = rgb[4 * b + k];
        }
      }
      at += 6;
    };
    for (let f = 0; f < sizes.length; f++) {
      const n = sizes[f];
      for (let j = 0; j + 1 < n; j++) put(corners[start + j], corners[start + j + 1]);
      if (closed && n >= 2) put(corners[start + n - 1], corners[start]);
      start += n;
    }
    return { ends: out, tints: tints, count: count };
  }

  // The segments' ends as the numbers of their points, two a segment, in
  // room for whole rows of 4096 segments.
  function segmentPairs(sizes, corners, closed) {
    let count = 0;
    for (let f = 0; f < sizes.length; f++) {
      const n = sizes[f];
      count += closed ? (n >= 2 ? n : 0) : Math.max(n - 1, 0);
    }
    const out = new Int32Array(2 * Math.ceil(count / 4096) * 4096);
    let at = 0;
    let start = 0;
    for (let f = 0; f < sizes.length; f++) {
      const n = sizes[f];
      for (let j = 0; j + 1 < n; j++) {
        out[at++] = corners[start + j];
        out[at++] = corners[start + j + 1];
      }
      if (closed && n >= 2) {
        out[at++] = corners[start + n - 1];
        out[at++] = corners[start];
      }
      start += n;
    }
    return { pairs: out, count: count };
  }

  // WebGL 2 where there is one, else WebGL 1 with its extensions.
  function context() {
    const attributes = { antialias: false, preserveDrawingBuffer: true, depth: true, alpha: false };
    let gl = canvas.getContext('webgl2', attributes);
    if (gl) {
      view.webgl = 2;
      return {
        gl: gl,
        divisor: (index, n) => gl.vertexAttribDivisor(index, n),
        instanced: (mode, first, count, instances) =>
          gl.drawArraysInstanced(mode, first, count, instances),
      };
    }
    gl = canvas.getContext('webgl', attributes);
    if (!gl) return null;
    const instancing = gl.getExtension('ANGLE_instanced_arrays');
    if (!instancing || !gl.getExtension('OES_element_index_uint')) return null;
    view.webgl = 1;
    return {
      gl: gl,
      divisor: (index, n) => instancing.vertexAttribDivisorANGLE(index, n),
      instanced: (mode, first, count, instances) =>
        instancing.drawArraysInstancedANGLE(mode, first, count, instances),
    };
  }

  // Each shader takes one colour, or (own) the colours of the points
  // (tint), blended across a face or line as the GL blends them.
  const faceShader = {
    vertex: `
      attribute vec3 position;
      attribute vec4 tint;
      uniform mat4 transform;
      varying vec3 shade;
      void main() {
        shade = tint.rgb;
        gl_Position = transform * vec4(position, 1.0);
      }`,
    fragment: `
      precision mediump float;
      uniform vec3 colour;
      uniform float own;
      varying vec3 shade;
      void main() { gl_FragColor = vec4(own > 0.5 ? shade : colour, 1.0); }`,
  };

  // A segment as a quad: across = half its width; along = how far it
  // reaches past each end.  An aliased line is a parallelogram one pixel
  // high (or wide) along its major axis, as the rasteriser draws it.
  const segmentShader = {
    vertex: `
      attribute vec2 corner;
      attribute vec3 from;
      attribute vec3 to;
      attribute vec4 fromTint;
      attribute vec4 toTint;
      uniform mat4 transform;
      uniform vec2 pixels;
      uniform float across;
      uniform float along;
      uniform float aliased;
      varying vec3 shade;
      void main() {
        shade = corner.x < 0.5 ? fromTint.rgb : toTint.rgb;
        vec4 a = transform * vec4(from, 1.0);
        vec4 b = transform * vec4(to, 1.0);
        vec2 d = (b.xy - a.xy) * pixels * 0.5;
        float length = max(abs(d.x), abs(d.y)) > 0.0 ? sqrt(dot(d, d)) : 0.0;
        vec2 dir = length > 0.0 ? d / length : vec2(1.0, 0.0);
        vec2 side = vec2(-dir.y, dir.x);
        if (aliased > 0.5) side = abs(d.x) >= abs(d.y) ? vec2(0.0, 1.0) : vec2(1.0, 0.0);
        vec4 end = corner.x < 0.5 ? a : b;
        vec2 shift = dir * (corner.x < 0.5 ? -along : along) + side * corner.y * across;
        gl_Position = length > 0.0 ? vec4(end.xy + shift * 2.0 / pixels, end.z, 1.0)
                                   : vec4(2.0, 2.0, 2.0, 1.0);
      }`,
    fragment: faceShader.fragment,
  };

  // The same quad of a segment on WebGL 2 without instancing, which
  // SwiftShader draws instance by instance: six corners of two triangles
  // a segment, by the number of the corner; the numbers of its two points
  // fetched from a texture of a texel a segment, their places and colours
  // from textures of a texel a point (width texels a row, all three).
  const segmentTextureShader = {
    vertex: `#version 300 es
      uniform highp isampler2D pairs;
      uniform highp sampler2D places;
      uniform lowp sampler2D colours;
      uniform int width;
      uniform mat4 transform;
      uniform vec2 pixels;
      uniform float across;
      uniform float along;
      uniform float aliased;
      out vec3 shade;
      const vec2 corners[6] = vec2[6](vec2(0.0, -1.0), vec2(0.0, 1.0), vec2(1.0, -1.0),
                                      vec2(0.0, 1.0), vec2(1.0, 1.0), vec2(1.0, -1.0));
      void main() {
        int segment = gl_VertexID / 6;
        vec2 corner = corners[gl_VertexID - 6 * segment];
        ivec2 pair = texelFetch(pairs, ivec2(segment % width, segment / width), 0).rg;
        ivec2 at = ivec2(pair.x % width, pair.x / width);
        ivec2 next = ivec2(pair.y % width, pair.y / width);
        shade = corner.x < 0.5 ? texelFetch(colours, at, 0).rgb : texelFetch(colours, next, 0).rgb;
        vec4 a = transform * vec4(texelFetch(places, at, 0).rgb, 1.0);
        vec4 b = transform * vec4(texelFetch(places, next, 0).rgb, 1.0);
        vec2 d = (b.xy - a.xy) * pixels * 0.5;
        float length = max(abs(d.x), abs(d.y)) > 0.0 ? sqrt(dot(d, d)) : 0.0;
        vec2 dir = length > 0.0 ? d / length : vec2(1.0, 0.0);
        vec2 side = vec2(-dir.y, dir.x);
        if (aliased > 0.5) side = abs(d.x) >= abs(d.y) ? vec2(0.0, 1.0) : vec2(1.0, 0.0);
        vec4 end = corner.x < 0.5 ? a : b;
        vec2 shift = dir * (corner.x < 0.5 ? -along : along) + side * corner.y * across;
        gl_Position = length > 0.0 ? vec4(end.xy + shift * 2.0 / pixels, end.z, 1.0)
                                   : vec4(2.0, 2.0, 2.0, 1.0);
      }`,
    fragment: `#version 300 es
      precision mediump float;
      uniform vec3 colour;
      uniform float own;
      in vec3 shade;
      out vec4 fragColour;
      void main() { fragColour = vec4(own > 0.5 ? shade : colour, 1.0); }`,
  };

  // A point as a square of its size; a smoothed one keeps the pixels
  // whose centres lie within its radius.  One GL point a point (its
  // square is the point's size), which draws a million points about as
  // quickly as a million triangles; a quad of four corners a point where
  // the size is past the browser's largest point (sprite, 0).
  const pointShader = {
    vertex: `
      attribute vec2 corner;
      attribute vec3 position;
      attribute vec4 tint;
      uniform mat4 transform;
      uniform vec2 pixels;
      uniform float radius;
      uniform float sprite;
      varying vec2 offset;
      varying vec3 shade;
      void main() {
        shade = tint.rgb;
        vec4 p = transform * vec4(position, 1.0);
        offset = corner * radius;
        gl_PointSize = 2.0 * radius;
        gl_Position = sprite > 0.5 ? vec4(p.xy, p.z, 1.0)
                                   : vec4(p.xy + offset * 2.0 / pixels, p.z, 1.0);
      }`,
    fragment: `
      precision highp float;
      uniform vec3 colour;
      uniform float radius;
      uniform float round;
      uniform float own;
      uniform float sprite;
      varying vec2 offset;
      varying vec3 shade;
      void main() {
        if (round > 0.5) {
          vec2 from = sprite > 0.5 ? (gl_PointCoord - 0.5) * 2.0 * radius : offset;
          if (dot(from, from) > radius * radius) discard;
        }
        gl_FragColor = vec4(own > 0.5 ? shade : colour, 1.0);
      }`,
  };

  // The shaded look, as render's shaded style draws it: each face lit by
  // its own slope, found from the change of the eye position across the
  // pixel and turned towards the eye (so the mesh needs no normals).  The
  // derivatives are WebGL 2's own shading language or WebGL 1's extension.
  function shadedShader(webgl) {
    const two = webgl === 2;
    return {
      vertex: (two ? '#version 300 es\nin vec3 position;\nin vec4 tint;\nout vec3 eye;\nout vec3 shade;\n'
                   : 'attribute vec3 position;\nattribute vec4 tint;\nvarying vec3 eye;\nvarying vec3 shade;\n') + `
        uniform mat4 transform;
        uniform mat4 turn;
        void main() {
          shade = tint.rgb;
          eye = (turn * vec4(position, 1.0)).xyz;
          gl_Position = transform * vec4(position, 1.0);
        }`,
      fragment: (two ? '#version 300 es\nprecision highp float;\nin vec3 eye;\nin vec3 shade;\nout vec4 fragColour;\n'
                     : '#extension GL_OES_standard_derivatives : enable\nprecision highp float;\n'
                       + 'varying vec3 eye;\nvarying vec3 shade;\n#define fragColour gl_FragColor\n') + `
        uniform vec3 colour;
        uniform float own;
        uniform vec3 light;
        uniform float ambient;
        uniform float diffuse;
        uniform float highlight;
        uniform float shininess;
        void main() {
          vec3 normal = normalize(cross(dFdx(eye), dFdy(eye)));
          if (normal.z < 0.0) normal = -normal;
          vec3 towards = normalize(light);
          float litSide = max(dot(normal, towards), 0.0);
          float shine = pow(max(dot(normal, normalize(towards + vec3(0.0, 0.0, 1.0))), 0.0), shininess);
          vec3 lit = (own > 0.5 ? shade : colour) * (ambient + diffuse * litSide) + vec3(highlight * shine);
          fragColour = vec4(min(lit, vec3(1.0)), 1.0);
        }`,
    };
  }

  // The points no face or line uses (their corners are in lists), as
  // coordinates, with their colours when the points have them: the
  // shaded look draws them.
  function loosePoints(xyz, lists, rgb) {
    const used = new Uint8Array(xyz.length / 3);
    for (const corners of lists) for (let k = 0; k < corners.length; k++) used[corners[k]] = 1;
    let count = 0;
    for (let k = 0; k < used.length; k++) if (!used[k]) count++;
    const out = new Float32Array(3 * count);
    const tints = rgb ? new Uint8Array(4 * count) : null;
    let at = 0;
    for (let k = 0; k < used.length; k++)
      if (!used[k]) {
        if (tints) for (let c = 0; c < 3; c++) tints[(at / 3) * 4 + c] = rgb[4 * k + c];
        out[at++] = xyz[3 * k]; out[at++] = xyz[3 * k + 1]; out[at++] = xyz[3 * k + 2];
      }
    return { positions: out, tints: tints };
  }

  function program(gl, source) {
    const made = gl.createProgram();
    for (const [kind, text] of [[gl.VERTEX_SHADER, source.vertex], [gl.FRAGMENT_SHADER, source.fragment]]) {
      const shader = gl.createShader(kind);
      gl.shaderSource(shader, text);
      gl.compileShader(shader);
      if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
      gl.attachShader(made, shader);
    }
    gl.linkProgram(made);
    if (!gl.getProgramParameter(made, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(made));
    const uniforms = {};
    const attributes = {};
    for (let k = 0; k < gl.getProgramParameter(made, gl.ACTIVE_UNIFORMS); k++) {
      const name = gl.getActiveUniform(made, k).name;
      uniforms[name] = gl.getUniformLocation(made, name);
    }
    for (let k = 0; k < gl.getProgramParameter(made, gl.ACTIVE_ATTRIBUTES); k++) {
      const name = gl.getActiveAttrib(made, k).name;
      attributes[name] = gl.getAttribLocation(made, name);
    }
    return { id: made, uniforms: uniforms, attributes: attributes };
  }

  function buffer(gl, target, data) {
    const made = gl.createBuffer();
    gl.bindBuffer(target, made);
    gl.bufferData(target, data, gl.STATIC_DRAW);
    return made;
  }

  // The projection times the turns about x, y and z, column by column,
  // as glOrtho and glRotatef make them.
  function rotation(axis, degrees) {
    const r = degrees * Math.PI / 180;
    const c = Math.cos(r);
    const s = Math.sin(r);
    if (axis === 0) return [1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1];
    if (axis === 1) return [c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1];
    return [c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
  }

  function multiply(a, b) {
    const out = new Array(16).fill(0);
    for (let col = 0; col < 4; col++)
      for (let row = 0; row < 4; row++)
        for (let k = 0; k < 4; k++) out[4 * col + row] += a[4 * k + row] * b[4 * col + k];
    return out;
  }

  // The up axis turned to the screen's y, the frame kept right-handed,
  // as render turns it: column a holds where the model's axis a goes.
  function upTurn(up) {
    const m = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1];
    const set = (model, screen, sign) => { m[4 * model + screen] = sign; };
    const s = up.sign;
    if (up.axis === 1) {
      set(0, 0, s); set(1, 1, s); set(2, 2, 1);
    } else if (up.axis === 2) {
      set(0, 0, 1); set(2, 1, s); set(1, 2, -s);
    } else {
      set(0, 1, s); set(1, 0, -s); set(2, 2, 1);
    }
    return m;
  }

  // The camera (elevation above the horizon, azimuth about the up axis,
  // the up axis upright) times the viewer's turns about x, y and z, as
  // render's camera and the viewer's glRotatef make them.
  function turn() {
    let m = multiply(rotation(0, view.elevation), rotation(1, -view.azimuth));
    m = multiply(m, upTurn(scene.camera.up));
    for (let axis = 0; axis < 3; axis++) m = multiply(m, rotation(axis, view.angles[axis]));
    return m;
  }

  // half spans the shorter side; depths run from -depth to depth.
  function transform(width, height, half, depth) {
    half /= view.zoom;
    const w = Math.max(width, 1);
    const h = Math.max(height, 1);
    const x = w <= h ? half : half * w / h;
    const y = w <= h ? half * h / w : half;
    const ortho = [1 / x, 0, 0, 0, 0, 1 / y, 0, 0, 0, 0, -1 / depth, 0, 0, 0, 0, 1];
    return new Float32Array(multiply(ortho, turn()));
  }

  function colour(name) {
    return look.colours[name].map((byte) => byte / 255);
  }

  // The model's colour (--color), as render gives it to the faces, or to
  // the lines or points alone; else own, the look's colour.
  function model(own) {
    return look.model ? look.model.map((byte) => byte / 255) : own;
  }

  // A size asked for (--point-size, --line-width), else the look's own.
  function asked(size, own) {
    return size > 0 ? size : own;
  }

  // The drawing, once the arrays are on the GPU.
  function painter(made, data) {
    const gl = made.gl;
    const faces = program(gl, faceShader);
    const lines = program(gl, segmentShader);
    const points = program(gl, pointShader);
    const segmentTextures = view.webgl === 2;
    const segmentTexturesProgram = segmentTextures ? program(gl, segmentTextureShader) : null;
    let pointTextures; // see pointStore
    const corners = buffer(gl, gl.ARRAY_BUFFER, new Float32Array([0, -1, 0, 1, 1, -1, 1, 1]));
    const squareCorners = buffer(gl, gl.ARRAY_BUFFER, new Float32Array([-1, -1, -1, 1, 1, -1, 1, 1]));
    const largestPoint = gl.getParameter(gl.ALIASED_POINT_SIZE_RANGE)[1];
    const positions = buffer(gl, gl.ARRAY_BUFFER, data.xyz);
    const facesView = data.kind === 'faces';
    let triangleBuffer = null;
    let triangleCount = 0;
    if (facesView) {
      const list = triangles(data.sizes, data.corners);
      triangleCount = list.length;
      triangleBuffer = buffer(gl, gl.ELEMENT_ARRAY_BUFFER, list);
    }
    // The points' colours, as render takes them: in the shaded look, and
    // in the viewer's when they were asked for.
    const tints = data.rgb ? buffer(gl, gl.ARRAY_BUFFER, data.rgb) : null;
    const ownViewer = tints !== null && scene.coloursInViewer;
    const viewerSegments = segmentStore(data.sizes, data.corners, facesView, ownViewer && !facesView);
    const pointCount = data.xyz.length / 3;
    const scale = scene.size ? 1 : (window.devicePixelRatio || 1);
    const lineWidth =
      asked(look.askedLineWidth, facesView ? look.facesLineWidth : look.linesLineWidth) * scale;
    const pointSize = asked(look.askedPointSize, look.pointSize) * scale;

    function attribute(p, name, source, size, stride, offset, divisor) {
      const index = p.attributes[name];
      gl.bindBuffer(gl.ARRAY_BUFFER, source);
      gl.enableVertexAttribArray(index);
      gl.vertexAttribPointer(index, size, gl.FLOAT, false, stride, offset);
      made.divisor(index, divisor);
      return index;
    }

    // The colours of source (4 bytes each) for the names, or, without a
    // source, the program's one colour.
    function tint(p, names, source, stride, divisor) {
      gl.uniform1f(p.uniforms.own, source ? 1 : 0);
      if (!source) return [];
      gl.bindBuffer(gl.ARRAY_BUFFER, source);
      return names.map((name, k) => {
        const index = p.attributes[name];
        gl.enableVertexAttribArray(index);
        gl.vertexAttribPointer(index, 4, gl.UNSIGNED_BYTE, true, stride, 4 * k);
        made.divisor(index, divisor);
        return index;
      });
    }

    function finish(indices) {
      for (const index of indices) {
        made.divisor(index, 0);
        gl.disableVertexAttribArray(index);
      }
    }

    // Made on the first switch to the shaded look.
    let shaded = null;

    function drawShaded(m) {
      if (shaded === null) {
        // WebGL 2 has the derivatives; WebGL 1 has them as an extension.
        if (view.webgl === 1 && !gl.getExtension('OES_standard_derivatives'))
          throw new Error('this browser cannot shade the faces (no OES_standard_derivatives)');
        // The lines of a set of faces, or the lines viewer's own.
        const lineSizes = facesView ? data.lineSizes : data.sizes;
        const lineCorners = facesView ? data.lineCorners : data.corners;
        const loose = loosePoints(data.xyz, [facesView ? data.corners : [], lineCorners], data.rgb);
        const split = data.split ? new Uint32Array(data.split.buffer) : null;
        shaded = {
          program: program(gl, shadedShader(view.webgl)),
          triangles: split ? buffer(gl, gl.ELEMENT_ARRAY_BUFFER, split) : triangleBuffer,
          triangleCount: split ? split.length : triangleCount,
          loose: buffer(gl, gl.ARRAY_BUFFER, loose.positions),
          looseTints: tints ? buffer(gl, gl.ARRAY_BUFFER, loose.tints) : null,
          looseCount: loose.positions.length / 3,
          lines: segmentStore(lineSizes, lineCorners, false, tints !== null),
        };
      }
      const lit = look.shaded;
      if (shaded.triangleCount > 0) {
        const p = shaded.program;
        gl.useProgram(p.id);
        gl.uniformMatrix4fv(p.uniforms.transform, false, m);
        gl.uniformMatrix4fv(p.uniforms.turn, false, new Float32Array(turn()));
        gl.uniform3fv(p.uniforms.colour, model(lit.face));
        gl.uniform3fv(p.uniforms.light, lit.light);
        gl.uniform1f(p.uniforms.ambient, lit.ambient);
        gl.uniform1f(p.uniforms.diffuse, lit.diffuse);
        gl.uniform1f(p.uniforms.highlight, lit.highlight);
        gl.uniform1f(p.uniforms.shininess, lit.shininess);
        const used = [attribute(p, 'position', positions, 3, 0, 0, 0)]
          .concat(tint(p, ['tint'], tints, 0, 0));
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, shaded.triangles);
        gl.drawElements(gl.TRIANGLES, shaded.triangleCount, gl.UNSIGNED_INT, 0);
        finish(used);
      }
      drawSegments(m, pixels(), shaded.lines, model(lit.line),
                   asked(look.askedLineWidth, lit.lineWidth) * scale,
                   false);
      // Smoothed points, kept at least 2 pixels across as Mesa keeps them.
      drawPoints(m, pixels(), shaded.loose, shaded.looseCount, model(lit.line),
                 Math.max(asked(look.askedPointSize, lit.pointSize) * scale / 2, scale), true,
                 shaded.looseTints);
    }

    function drawFaces(m) {
      if (triangleCount === 0) return;
      gl.useProgram(faces.id);
      gl.uniformMatrix4fv(faces.uniforms.transform, false, m);
      gl.uniform3fv(faces.uniforms.colour, model(colour('face')));
      const used = [attribute(faces, 'position', positions, 3, 0, 0, 0)]
        .concat(tint(faces, ['tint'], ownViewer ? tints : null, 0, 0));
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, triangleBuffer);
      gl.drawElements(gl.TRIANGLES, triangleCount, gl.UNSIGNED_INT, 0);
      finish(used);
    }

    // A texture of the values, size a texel, width texels a row: null
    // when the texture would be past the browser's largest.
    function texture(values, size, width, internal, format, type) {
      const rows = Math.max(1, Math.ceil(values.length / size / width));
      if (rows > gl.getParameter(gl.MAX_TEXTURE_SIZE)) return null;
      let padded = values;
      if (values.length !== rows * width * size) {
        padded = new values.constructor(rows * width * size);
        padded.set(values);
      }
      const made = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, made);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      gl.texImage2D(gl.TEXTURE_2D, 0, internal, width, rows, 0, format, type, padded);
      return made;
    }

    // The points' places and colours as textures for the segments, made
    // once; null where they would be past the browser's largest.
    function pointStore() {
      if (pointTextures === undefined) {
        const places = texture(data.xyz, 3, 4096, gl.RGB32F, gl.RGB, gl.FLOAT);
        const colours = data.rgb ? texture(data.rgb, 4, 4096, gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE)
                                 : places;
        pointTextures = places && colours ? { places: places, colours: colours } : null;
      }
      return pointTextures;
    }

    // The segments of the items (closed outlines or open strips), with
    // their ends' colours when tinted: textures on WebGL 2, else buffers
    // for instancing.
    function segmentStore(sizes, corners, closed, tinted) {
      if (segmentTextures && gl.getParameter(gl.MAX_TEXTURE_SIZE) >= 4096 && pointStore()) {
        const made = segmentPairs(sizes, corners, closed);
        const pairs = made.count > 0 ? texture(made.pairs, 2, 4096, gl.RG32I, gl.RG_INTEGER, gl.INT) : null;
        if (pairs || made.count === 0)
          return { count: made.count, pairs: pairs, own: tinted, points: pointTextures };
      }
      const strips = segments(data.xyz, sizes, corners, closed, tinted ? data.rgb : null);
      return {
        count: strips.count,
        buffer: buffer(gl, gl.ARRAY_BUFFER, strips.ends),
        tints: tinted ? buffer(gl, gl.ARRAY_BUFFER, strips.tints) : null,
      };
    }

    // The segments of a store, width pixels wide, in one colour or the
    // colours of their ends.
    function drawSegments(m, pixels, store, rgb, width, smooth) {
      if (store.count === 0) return;
      const p = store.pairs ? segmentTexturesProgram : lines;
      gl.useProgram(p.id);
      gl.uniformMatrix4fv(p.uniforms.transform, false, m);
      gl.uniform2fv(p.uniforms.pixels, pixels);
      gl.uniform3fv(p.uniforms.colour, rgb);
      // A smoothed line is one pixel wider than asked and half a pixel
      // longer at each end; an aliased one is the width asked.
      gl.uniform1f(p.uniforms.across, smooth ? (width + 1) / 2 : width / 2);
      gl.uniform1f(p.uniforms.along, smooth ? 0.5 : 0);
      gl.uniform1f(p.uniforms.aliased, smooth ? 0 : 1);
      if (store.pairs) {
        gl.uniform1i(p.uniforms.width, 4096);
        gl.uniform1f(p.uniforms.own, store.own ? 1 : 0);
        const bound = [[store.pairs, 'pairs'], [store.points.places, 'places'],
                       [store.points.colours, 'colours']];
        bound.forEach(([made, name], k) => {
          gl.activeTexture(gl.TEXTURE0 + k);
          gl.bindTexture(gl.TEXTURE_2D, made);
          gl.uniform1i(p.uniforms[name], k);
        });
        gl.activeTexture(gl.TEXTURE0);
        gl.drawArrays(gl.TRIANGLES, 0, 6 * store.count);
        return;
      }
      const source = store.buffer;
      const ownTints = store.tints;
      const count = store.count;
      const used = [
        attribute(lines, 'corner', corners, 2, 0, 0, 0),
        attribute(lines, 'from', source, 3, 24, 0, 1),
        attribute(lines, 'to', source, 3, 24, 12, 1),
      ].concat(tint(lines, ['fromTint', 'toTint'], ownTints, 8, 1));
      made.instanced(gl.TRIANGLE_STRIP, 0, 4, count);
      finish(used);
    }

    function drawViewerSegments(m, pixels) {
      drawSegments(m, pixels, viewerSegments,
                   facesView ? colour('outline') : model(colour('line')), lineWidth,
                   facesView && look.smooth);
    }

    // count points of source, discs when round, squares else, in one
    // colour or their own (ownTints).
    function drawPoints(m, pixels, source, count, rgb, radius, round, ownTints) {
      if (count === 0) return;
      gl.useProgram(points.id);
      gl.uniformMatrix4fv(points.uniforms.transform, false, m);
      gl.uniform2fv(points.uniforms.pixels, pixels);
      gl.uniform3fv(points.uniforms.colour, rgb);
      gl.uniform1f(points.uniforms.radius, radius);
      gl.uniform1f(points.uniforms.round, round ? 1 : 0);
      const sprite = 2 * radius <= largestPoint;
      gl.uniform1f(points.uniforms.sprite, sprite ? 1 : 0);
      if (sprite) {
        const used = [attribute(points, 'position', source, 3, 0, 0, 0)]
          .concat(tint(points, ['tint'], ownTints, 0, 0));
        gl.drawArrays(gl.POINTS, 0, count);
        finish(used);
        return;
      }
      const used = [
        attribute(points, 'corner', squareCorners, 2, 0, 0, 0),
        attribute(points, 'position', source, 3, 0, 0, 1),
      ].concat(tint(points, ['tint'], ownTints, 0, 1));
      made.instanced(gl.TRIANGLE_STRIP, 0, 4, count);
      finish(used);
    }

    // The viewer's points; Mesa keeps a smoothed point at least 2 pixels
    // across.
    function drawViewerPoints(m, pixels) {
      const round = facesView && look.smooth;
      const radius = round ? Math.max(pointSize / 2, scale) : pointSize / 2;
      const own = colour('point');
      drawPoints(m, pixels, positions, pointCount,
                 facesView && triangleCount === 0 ? model(own) : own, radius, round,
                 ownViewer ? tints : null);
    }

    function pixels() {
      return [gl.drawingBufferWidth, gl.drawingBufferHeight];
    }

    return function draw() {
      const width = gl.drawingBufferWidth;
      const height = gl.drawingBufferHeight;
      const background = colour('background');
      gl.viewport(0, 0, width, height);
      gl.clearColor(background[0], background[1], background[2], 1);
      gl.clearDepth(1);
      gl.enable(gl.DEPTH_TEST);
      gl.depthFunc(gl.LESS);
      gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
      if (view.style === 'shaded') {
        // The sphere that holds the points, framed as render frames it.
        const radius = look.shaded.radius || 1;
        drawShaded(transform(width, height, look.shaded.margin * radius, look.depthHalf * radius));
        return;
      }
      // Once the camera is asked for, the viewer's look frames the sphere
      // that holds the scene too, as render frames it then.
      const sphere = look.wholeTurn ? look.shaded.margin * (look.shaded.radius || 1) : 0;
      const m = transform(width, height, Math.max(look.orthoHalf, sphere), look.depthHalf);
      const size = pixels();
      if (facesView) {
        drawFaces(m);
        drawViewerSegments(m, size);
        drawViewerPoints(m, size);
      } else {
        drawViewerPoints(m, size);
        drawViewerSegments(m, size);
      }
    };
  }

  // The canvas: the size asked for, else the window at the screen's
  // pixels but for the folded panel's line below it, so that the folded
  // panel never covers the scene.
  function fitCanvas() {
    if (scene.size) {
      canvas.width = scene.size[0];
      canvas.height = scene.size[1];
      canvas.style.width = scene.size[0] + 'px';
      canvas.style.height = scene.size[1] + 'px';
      return;
    }
    const ratio = window.devicePixelRatio || 1;
    const height = Math.max(1, window.innerHeight - foldedHeight());
    canvas.style.width = window.innerWidth + 'px';
    canvas.style.height = height + 'px';
    canvas.width = Math.max(1, Math.round(window.innerWidth * ratio));
    canvas.height = Math.max(1, Math.round(height * ratio));
  }

  function showPanel() {
    document.getElementById('name').textContent = scene.title;
    const facts = document.getElementById('facts');
    const row = (cells, header) => {
      const tr = document.createElement('tr');
      cells.forEach((text, k) => {
        const cell = document.createElement(k === 0 || header ? 'th' : 'td');
        cell.textContent = text;
        tr.appendChild(cell);
      });
      facts.appendChild(tr);
    };
    const counts = scene.counts;
    row(['Points', String(counts.points)]);
    if (counts.faces !== undefined) row(['Faces', String(counts.faces)]);
    if (counts.lines !== undefined) row(['Lines', String(counts.lines)]);
    row(['', 'x', 'y', 'z'], true);
    const number = (v) => String(Number(v.toPrecision(6)));
    row(['Minimum'].concat(scene.bounds.min.map(number)));
    row(['Maximum'].concat(scene.bounds.max.map(number)));
    row(['Range'].concat(scene.bounds.range.map(number)));
    if (scene.note) {
      const note = document.getElementById('note');
      note.textContent = scene.note;
      note.hidden = false;
    }
  }

  // The height of the panel's one folded line, measured while folded.
  let folded = 0;
  function foldedHeight() {
    const panel = document.getElementById('panel');
    if (!view.panel) folded = Math.ceil(panel.getBoundingClientRect().height);
    return folded;
  }

  function togglePanel() {
    view.panel = !view.panel;
    document.getElementById('panel').classList.toggle('folded', !view.panel);
  }

  function wrap(angle) {
    return angle >= 360 ? angle % 360 : angle < 0 ? (angle % 360) + 360 : angle;
  }

  // The viewer's rule on a click: the faces viewer stops, or starts again
  // about the next axis; the lines viewer passes on to the next axis.  A
  // click on the shaded look stops its turntable or starts it again.
  function click() {
    if (view.style === 'shaded') {
      view.turning = !view.turning;
    } else if (scene.kind === 'faces') {
      if (view.turning) {
        view.turning = false;
      } else {
        view.turning = true;
        view.axis = (view.axis + 1) % 3;
      }
    } else {
      view.axis = (view.axis + 1) % 3;
    }
  }

  function reset() {
    view.style = scene.style;
    view.angles = scene.angles.slice();
    view.azimuth = scene.camera.azimuth;
    view.elevation = scene.camera.elevation;
    view.axis = 2;
    view.zoom = scene.zoom;
    view.turning = !scene.still;
  }

  function zoomBy(factor) {
    view.zoom = Math.min(100, Math.max(0.05, view.zoom * factor));
  }

  // A drag turns the scene: in the viewer's look across about y, up and
  // down about x; in the shaded look as a turntable, across about the up
  // axis, up and down about the screen's horizontal axis, the up axis
  // kept upright (the camera's elevation within -90 to 90 degrees).
  function turnBy(dx, dy) {
    if (view.style === 'shaded') {
      view.azimuth = wrap(view.azimuth - dx * 0.5);
      view.elevation = Math.min(90, Math.max(-90, view.elevation + dy * 0.5));
      return;
    }
    view.angles[1] = wrap(view.angles[1] + dx * 0.5);
    view.angles[0] = wrap(view.angles[0] + dy * 0.5);
  }

  function listen(redraw) {
    const pointers = new Map();
    let pressed = null; // where the one pointer went down, and whether it moved
    let pinch = 0;
    canvas.addEventListener('pointerdown', (event) => {
      canvas.setPointerCapture(event.pointerId);
      pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
      pressed = pointers.size === 1 ? { x: event.clientX, y: event.clientY, moved: false } : null;
      pinch = 0;
    });
    canvas.addEventListener('pointermove', (event) => {
      const last = pointers.get(event.pointerId);
      if (!last) return;
      const now = { x: event.clientX, y: event.clientY };
      pointers.set(event.pointerId, now);
      if (pointers.size === 2) {
        const [p, q] = Array.from(pointers.values());
        const distance = Math.hypot(p.x - q.x, p.y - q.y);
        if (pinch > 0 && distance > 0) zoomBy(distance / pinch);
        pinch = distance;
      } else if (pressed) {
        if (!pressed.moved && Math.hypot(now.x - pressed.x, now.y - pressed.y) >= 4) pressed.moved = true;
        if (pressed.moved) turnBy(now.x - last.x, now.y - last.y);
      }
      redraw();
    });
    const up = (event) => {
      if (!pointers.has(event.pointerId)) return;
      pointers.delete(event.pointerId);
      if (pressed && !pressed.moved && event.type === 'pointerup') click();
      pressed = null;
      pinch = 0;
      redraw();
    };
    // Any button is a press, as in the viewer: the right one opens no menu.
    canvas.addEventListener('contextmenu', (event) => event.preventDefault());
    canvas.addEventListener('pointerup', up);
    canvas.addEventListener('pointercancel', up);
    canvas.addEventListener('wheel', (event) => {
      event.preventDefault();
      zoomBy(Math.exp(-event.deltaY * (event.deltaMode === 1 ? 0.05 : 0.002)));
      redraw();
    }, { passive: false });
    window.addEventListener('keydown', (event) => {
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      const key = event.key.toLowerCase();
      if (key === ' ') view.turning = !view.turning;
      else if (key === 'x' || key === 'y' || key === 'z') view.axis = 'xyz'.indexOf(key);
      else if (key === 'r') reset();
      else if (key === 'p') togglePanel();
      else if (key === 's')
        view.style = view.style === 'viewer' ? 'shaded' : 'viewer';
      else return;
      event.preventDefault();
      redraw();
    });
    window.addEventListener('resize', () => {
      fitCanvas();
      redraw();
    });
  }

  async function start() {
    showPanel();
    if (typeof DecompressionStream === 'undefined') {
      fail('This browser cannot unpack the page\'s data (DecompressionStream is missing).');
      return;
    }
    const data = {
      kind: scene.kind,
      xyz: await unpack(scene.xyz, Float32Array),
      // 4 bytes a point: red, green, blue and nought; none for the look's colours.
      rgb: scene.rgb.count > 0 ? new Uint8Array((await unpack(scene.rgb, Int32Array)).buffer) : null,
      sizes: await unpack(scene.sizes, Int32Array),
      corners: await unpack(scene.corners, Int32Array),
      lineSizes: await unpack(scene.lineSizes, Int32Array),
      lineCorners: await unpack(scene.lineCorners, Int32Array),
      // The faces as xyzkit splits them for the shaded look, when one is
      // not convex (else the fans serve): 3 corners a triangle.
      split: scene.split ? await unpack(scene.split, Int32Array) : null,
    };
    fitCanvas();
    const made = context();
    if (!made) {
      fail('This browser has no WebGL to draw the scene with.');
      return;
    }
    const draw = painter(made, data);
    let wanted = true;
    let before = null;
    const redraw = () => { wanted = true; };
    listen(redraw);
    const frame = (now) => {
      if (view.turning && before !== null) {
        // Degrees per second of the clock; a long pause (a hidden tab)
        // counts as a short one.
        // The viewer's look turns about its axis, the shaded one about up.
        const seconds = Math.min((now - before) / 1000, 0.25);
        if (view.style === 'shaded') view.azimuth = wrap(view.azimuth + scene.speed * seconds);
        else view.angles[view.axis] = wrap(view.angles[view.axis] + scene.speed * seconds);
        wanted = true;
      }
      before = now;
      if (wanted) {
        try {
          draw();
        } catch (error) {
          fail('The scene cannot be shown: ' + error.message);
          return;
        }
        wanted = false;
        view.frames++;
        if (!view.ready) {
          // Ready once a pixel of the frame comes back, which waits for
          // the whole drawing.
          const gl = made.gl;
          gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
          view.ready = true;
        }
      }
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  }

  start().catch((error) => fail('The scene cannot be shown: ' + error.message));
})();
