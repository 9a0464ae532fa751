#include "security/PronounceableWord.h"

#include "security/Random.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The tables below are those published with FIPS PUB 181. The word and syllable
// rules follow its generator: units are drawn with English letter frequencies,
// digram flags decide where syllables may begin, break and end, and whole-word
// checks reject illegal pairs and runs of three vowels or consonants that span
// syllables.

namespace {

constexpr int kUnitCount = 34;

// Flags of a single unit.
enum UnitFlag : uint8_t
{
    NoSpecialRule = 0,
    AlternateVowel = 1, // 'y': a vowel, but a consonant at the start of a syllable
    Vowel = 2,
    NoFinalSplit = 4, // 'e': may be a silent final e, never the only vowel of a last syllable
    NotBeginSyllable = 8,
};

// Flags of a pair of units (first unit, second unit).
enum DigramFlag : uint8_t
{
    Any = 0,
    NotEnd = 1, // the pair may not end a syllable
    End = 2, // the pair ends a syllable
    Suffix = 4, // the pair wants a vowel after it
    Illegal = 8, // the pair never occurs
    Prefix = 16, // the pair wants a vowel before it
    Break = 32, // a syllable break falls between the two units
    NotBegin = 64, // the pair may not begin a syllable
    Begin = 128, // the pair begins a syllable
    Split = NotBegin | Break | NotEnd,
};

struct Unit
{
    std::string_view letters;
    uint8_t flags;
    uint8_t weight; // occurrences in the 210-entry choice table
};

constexpr std::array<Unit, kUnitCount> kUnits = { {
    { "a", Vowel, 10 },
    { "b", NoSpecialRule, 8 },
    { "c", NoSpecialRule, 12 },
    { "d", NoSpecialRule, 12 },
    { "e", NoFinalSplit | Vowel, 12 },
    { "f", NoSpecialRule, 8 },
    { "g", NoSpecialRule, 8 },
    { "h", NoSpecialRule, 6 },
    { "i", Vowel, 10 },
    { "j", NoSpecialRule, 8 },
    { "k", NoSpecialRule, 8 },
    { "l", NoSpecialRule, 6 },
    { "m", NoSpecialRule, 6 },
    { "n", NoSpecialRule, 10 },
    { "o", Vowel, 10 },
    { "p", NoSpecialRule, 6 },
    { "r", NoSpecialRule, 10 },
    { "s", NoSpecialRule, 8 },
    { "t", NoSpecialRule, 10 },
    { "u", Vowel, 6 },
    { "v", NoSpecialRule, 8 },
    { "w", NoSpecialRule, 8 },
    { "x", NotBeginSyllable, 1 },
    { "y", AlternateVowel | Vowel, 8 },
    { "z", NoSpecialRule, 1 },
    { "ch", NoSpecialRule, 1 },
    { "gh", NoSpecialRule, 1 },
    { "ph", NoSpecialRule, 1 },
    { "rh", NoSpecialRule, 1 },
    { "sh", NoSpecialRule, 2 },
    { "th", NoSpecialRule, 1 },
    { "wh", NoSpecialRule, 1 },
    { "qu", NoSpecialRule, 1 },
    { "ck", NotBeginSyllable, 1 },
} };

// kDigrams[first][second], units in the order of kUnits.
// clang-format off
constexpr uint8_t kDigrams[kUnitCount][kUnitCount] = {
    { // a
        Illegal /*aa*/, Any /*ab*/, Any /*ac*/, Any /*ad*/,
        Illegal /*ae*/, Any /*af*/, Any /*ag*/, Split /*ah*/,
        Any /*ai*/, Any /*aj*/, Any /*ak*/, Any /*al*/,
        Any /*am*/, Any /*an*/, Illegal /*ao*/, Any /*ap*/,
        Any /*ar*/, Any /*as*/, Any /*at*/, Any /*au*/,
        Any /*av*/, Any /*aw*/, Any /*ax*/, Any /*ay*/,
        Any /*az*/, Any /*ach*/, Illegal /*agh*/, Any /*aph*/,
        Illegal /*arh*/, Any /*ash*/, Any /*ath*/, Illegal /*awh*/,
        Break|NotEnd /*aqu*/, Any /*ack*/,
    },
    { // b
        Any /*ba*/, Split /*bb*/, Split /*bc*/, Split /*bd*/,
        Any /*be*/, Split /*bf*/, Split /*bg*/, Split /*bh*/,
        Any /*bi*/, Split /*bj*/, Split /*bk*/, Begin|Suffix|NotEnd /*bl*/,
        Split /*bm*/, Split /*bn*/, Any /*bo*/, Split /*bp*/,
        Begin|End /*br*/, NotBegin /*bs*/, Split /*bt*/, Any /*bu*/,
        Split /*bv*/, Split /*bw*/, Illegal /*bx*/, Any /*by*/,
        Split /*bz*/, Split /*bch*/, Illegal /*bgh*/, Split /*bph*/,
        Illegal /*brh*/, Split /*bsh*/, Split /*bth*/, Illegal /*bwh*/,
        Split /*bqu*/, Illegal /*bck*/,
    },
    { // c
        Any /*ca*/, Split /*cb*/, Split /*cc*/, Split /*cd*/,
        Any /*ce*/, Split /*cf*/, Split /*cg*/, Split /*ch*/,
        Any /*ci*/, Split /*cj*/, Split /*ck*/, Suffix|NotEnd /*cl*/,
        Split /*cm*/, Split /*cn*/, Any /*co*/, Split /*cp*/,
        NotEnd /*cr*/, NotBegin|End /*cs*/, NotBegin|Prefix /*ct*/, Any /*cu*/,
        Split /*cv*/, Split /*cw*/, Illegal /*cx*/, Any /*cy*/,
        Split /*cz*/, Illegal /*cch*/, Illegal /*cgh*/, Split /*cph*/,
        Illegal /*crh*/, Split /*csh*/, Split /*cth*/, Illegal /*cwh*/,
        NotBegin|Suffix|NotEnd /*cqu*/, Illegal /*cck*/,
    },
    { // d
        Any /*da*/, Split /*db*/, Split /*dc*/, NotBegin /*dd*/,
        Any /*de*/, Split /*df*/, Split /*dg*/, Split /*dh*/,
        Any /*di*/, Split /*dj*/, Split /*dk*/, Split /*dl*/,
        Split /*dm*/, Split /*dn*/, Any /*do*/, Split /*dp*/,
        Begin|NotEnd /*dr*/, NotBegin|End /*ds*/, Split /*dt*/, Any /*du*/,
        Split /*dv*/, Split /*dw*/, Illegal /*dx*/, Any /*dy*/,
        Split /*dz*/, Split /*dch*/, Split /*dgh*/, Split /*dph*/,
        Illegal /*drh*/, NotBegin|NotEnd /*dsh*/, NotBegin|Prefix /*dth*/, Illegal /*dwh*/,
        Split /*dqu*/, Illegal /*dck*/,
    },
    { // e
        Any /*ea*/, Any /*eb*/, Any /*ec*/, Any /*ed*/,
        Any /*ee*/, Any /*ef*/, Any /*eg*/, Split /*eh*/,
        NotEnd /*ei*/, Any /*ej*/, Any /*ek*/, Any /*el*/,
        Any /*em*/, Any /*en*/, Break /*eo*/, Any /*ep*/,
        Any /*er*/, Any /*es*/, Any /*et*/, Any /*eu*/,
        Any /*ev*/, Any /*ew*/, Any /*ex*/, Any /*ey*/,
        Any /*ez*/, Any /*ech*/, Split /*egh*/, Any /*eph*/,
        Illegal /*erh*/, Any /*esh*/, Any /*eth*/, Illegal /*ewh*/,
        Break|NotEnd /*equ*/, Any /*eck*/,
    },
    { // f
        Any /*fa*/, Split /*fb*/, Split /*fc*/, Split /*fd*/,
        Any /*fe*/, NotBegin /*ff*/, Split /*fg*/, Split /*fh*/,
        Any /*fi*/, Split /*fj*/, Split /*fk*/, Begin|Suffix|NotEnd /*fl*/,
        Split /*fm*/, Split /*fn*/, Any /*fo*/, Split /*fp*/,
        Begin|NotEnd /*fr*/, NotBegin /*fs*/, NotBegin /*ft*/, Any /*fu*/,
        Split /*fv*/, Split /*fw*/, Illegal /*fx*/, NotBegin /*fy*/,
        Split /*fz*/, Split /*fch*/, Split /*fgh*/, Split /*fph*/,
        Illegal /*frh*/, Split /*fsh*/, Split /*fth*/, Illegal /*fwh*/,
        Split /*fqu*/, Illegal /*fck*/,
    },
    { // g
        Any /*ga*/, Split /*gb*/, Split /*gc*/, Split /*gd*/,
        Any /*ge*/, Split /*gf*/, NotBegin /*gg*/, Split /*gh*/,
        Any /*gi*/, Split /*gj*/, Illegal /*gk*/, Begin|Suffix|NotEnd /*gl*/,
        Split /*gm*/, Split /*gn*/, Any /*go*/, Split /*gp*/,
        Begin|NotEnd /*gr*/, NotBegin|End /*gs*/, Split /*gt*/, Any /*gu*/,
        Split /*gv*/, Split /*gw*/, Illegal /*gx*/, NotBegin /*gy*/,
        Split /*gz*/, Split /*gch*/, Illegal /*ggh*/, Split /*gph*/,
        Illegal /*grh*/, NotBegin /*gsh*/, NotBegin /*gth*/, Illegal /*gwh*/,
        Split /*gqu*/, Illegal /*gck*/,
    },
    { // h
        Any /*ha*/, Split /*hb*/, Split /*hc*/, Split /*hd*/,
        Any /*he*/, Split /*hf*/, Split /*hg*/, Illegal /*hh*/,
        Any /*hi*/, Split /*hj*/, Split /*hk*/, Split /*hl*/,
        Split /*hm*/, Split /*hn*/, Any /*ho*/, Split /*hp*/,
        Split /*hr*/, Split /*hs*/, Split /*ht*/, Any /*hu*/,
        Split /*hv*/, Split /*hw*/, Illegal /*hx*/, Any /*hy*/,
        Split /*hz*/, Split /*hch*/, Split /*hgh*/, Split /*hph*/,
        Illegal /*hrh*/, Split /*hsh*/, Split /*hth*/, Illegal /*hwh*/,
        Split /*hqu*/, Illegal /*hck*/,
    },
    { // i
        Any /*ia*/, Any /*ib*/, Any /*ic*/, Any /*id*/,
        NotBegin /*ie*/, Any /*if*/, Any /*ig*/, Split /*ih*/,
        Illegal /*ii*/, Any /*ij*/, Any /*ik*/, Any /*il*/,
        Any /*im*/, Any /*in*/, Break /*io*/, Any /*ip*/,
        Any /*ir*/, Any /*is*/, Any /*it*/, Split /*iu*/,
        Any /*iv*/, Split /*iw*/, Any /*ix*/, Split /*iy*/,
        Any /*iz*/, Any /*ich*/, NotBegin /*igh*/, Any /*iph*/,
        Illegal /*irh*/, Any /*ish*/, Any /*ith*/, Illegal /*iwh*/,
        Break|NotEnd /*iqu*/, Any /*ick*/,
    },
    { // j
        Any /*ja*/, Split /*jb*/, Split /*jc*/, Split /*jd*/,
        Any /*je*/, Split /*jf*/, Illegal /*jg*/, Split /*jh*/,
        Any /*ji*/, Illegal /*jj*/, Split /*jk*/, Split /*jl*/,
        Split /*jm*/, Split /*jn*/, Any /*jo*/, Split /*jp*/,
        Split /*jr*/, Split /*js*/, Split /*jt*/, Any /*ju*/,
        Split /*jv*/, Split /*jw*/, Illegal /*jx*/, NotBegin /*jy*/,
        Split /*jz*/, Split /*jch*/, Split /*jgh*/, Split /*jph*/,
        Illegal /*jrh*/, Split /*jsh*/, Split /*jth*/, Illegal /*jwh*/,
        Split /*jqu*/, Illegal /*jck*/,
    },
    { // k
        Any /*ka*/, Split /*kb*/, Split /*kc*/, Split /*kd*/,
        Any /*ke*/, Split /*kf*/, Split /*kg*/, Split /*kh*/,
        Any /*ki*/, Split /*kj*/, Split /*kk*/, Suffix|NotEnd /*kl*/,
        Split /*km*/, Begin|Suffix|NotEnd /*kn*/, Any /*ko*/, Split /*kp*/,
        Suffix|NotEnd /*kr*/, NotBegin|End /*ks*/, Split /*kt*/, Any /*ku*/,
        Split /*kv*/, Split /*kw*/, Illegal /*kx*/, NotBegin /*ky*/,
        Split /*kz*/, Split /*kch*/, Split /*kgh*/, NotBegin|Prefix /*kph*/,
        Illegal /*krh*/, NotBegin /*ksh*/, Split /*kth*/, Illegal /*kwh*/,
        Split /*kqu*/, Illegal /*kck*/,
    },
    { // l
        Any /*la*/, NotBegin|Prefix /*lb*/, Split /*lc*/, NotBegin|Prefix /*ld*/,
        Any /*le*/, NotBegin|Prefix /*lf*/, NotBegin|Prefix /*lg*/, Split /*lh*/,
        Any /*li*/, NotBegin|Prefix /*lj*/, NotBegin|Prefix /*lk*/, NotBegin|Prefix /*ll*/,
        NotBegin|Prefix /*lm*/, Split /*ln*/, Any /*lo*/, NotBegin|Prefix /*lp*/,
        Split /*lr*/, NotBegin /*ls*/, NotBegin|Prefix /*lt*/, Any /*lu*/,
        NotBegin|Prefix /*lv*/, Split /*lw*/, Illegal /*lx*/, Any /*ly*/,
        Split /*lz*/, NotBegin|Prefix /*lch*/, Split /*lgh*/, NotBegin|Prefix /*lph*/,
        Illegal /*lrh*/, NotBegin|Prefix /*lsh*/, NotBegin|Prefix /*lth*/, Illegal /*lwh*/,
        Split /*lqu*/, Illegal /*lck*/,
    },
    { // m
        Any /*ma*/, Split /*mb*/, Split /*mc*/, Split /*md*/,
        Any /*me*/, Split /*mf*/, Split /*mg*/, Split /*mh*/,
        Any /*mi*/, Split /*mj*/, Split /*mk*/, Split /*ml*/,
        NotBegin /*mm*/, Split /*mn*/, Any /*mo*/, NotBegin /*mp*/,
        Split /*mr*/, NotBegin /*ms*/, NotBegin /*mt*/, Any /*mu*/,
        Split /*mv*/, Split /*mw*/, Illegal /*mx*/, Any /*my*/,
        Split /*mz*/, NotBegin|Prefix /*mch*/, Split /*mgh*/, NotBegin /*mph*/,
        Illegal /*mrh*/, NotBegin /*msh*/, NotBegin /*mth*/, Illegal /*mwh*/,
        Split /*mqu*/, Illegal /*mck*/,
    },
    { // n
        Any /*na*/, Split /*nb*/, Split /*nc*/, NotBegin /*nd*/,
        Any /*ne*/, Split /*nf*/, NotBegin|Prefix /*ng*/, Split /*nh*/,
        Any /*ni*/, Split /*nj*/, NotBegin|Prefix /*nk*/, Split /*nl*/,
        Split /*nm*/, NotBegin /*nn*/, Any /*no*/, Split /*np*/,
        Split /*nr*/, NotBegin /*ns*/, NotBegin /*nt*/, Any /*nu*/,
        Split /*nv*/, Split /*nw*/, Illegal /*nx*/, NotBegin /*ny*/,
        Split /*nz*/, NotBegin|Prefix /*nch*/, Split /*ngh*/, NotBegin|Prefix /*nph*/,
        Illegal /*nrh*/, NotBegin /*nsh*/, NotBegin /*nth*/, Illegal /*nwh*/,
        Split /*nqu*/, NotBegin|Prefix /*nck*/,
    },
    { // o
        Any /*oa*/, Any /*ob*/, Any /*oc*/, Any /*od*/,
        Illegal /*oe*/, Any /*of*/, Any /*og*/, Split /*oh*/,
        Any /*oi*/, Any /*oj*/, Any /*ok*/, Any /*ol*/,
        Any /*om*/, Any /*on*/, Any /*oo*/, Any /*op*/,
        Any /*or*/, Any /*os*/, Any /*ot*/, Any /*ou*/,
        Any /*ov*/, Any /*ow*/, Any /*ox*/, Any /*oy*/,
        Any /*oz*/, Any /*och*/, NotBegin /*ogh*/, Any /*oph*/,
        Illegal /*orh*/, Any /*osh*/, Any /*oth*/, Illegal /*owh*/,
        Break|NotEnd /*oqu*/, Any /*ock*/,
    },
    { // p
        Any /*pa*/, Split /*pb*/, Split /*pc*/, Split /*pd*/,
        Any /*pe*/, Split /*pf*/, Split /*pg*/, Split /*ph*/,
        Any /*pi*/, Split /*pj*/, Split /*pk*/, Suffix|NotEnd /*pl*/,
        Split /*pm*/, Split /*pn*/, Any /*po*/, NotBegin|Prefix /*pp*/,
        NotEnd /*pr*/, NotBegin|End /*ps*/, NotBegin|End /*pt*/, NotBegin|End /*pu*/,
        Split /*pv*/, Split /*pw*/, Illegal /*px*/, Any /*py*/,
        Split /*pz*/, Split /*pch*/, Split /*pgh*/, Split /*pph*/,
        Illegal /*prh*/, Split /*psh*/, Split /*pth*/, Illegal /*pwh*/,
        Split /*pqu*/, Illegal /*pck*/,
    },
    { // r
        Any /*ra*/, NotBegin|Prefix /*rb*/, NotBegin|Prefix /*rc*/, NotBegin|Prefix /*rd*/,
        Any /*re*/, NotBegin|Prefix /*rf*/, NotBegin|Prefix /*rg*/, Split /*rh*/,
        Any /*ri*/, NotBegin|Prefix /*rj*/, NotBegin|Prefix /*rk*/, NotBegin|Prefix /*rl*/,
        NotBegin|Prefix /*rm*/, NotBegin|Prefix /*rn*/, Any /*ro*/, NotBegin|Prefix /*rp*/,
        NotBegin|Prefix /*rr*/, NotBegin|Prefix /*rs*/, NotBegin|Prefix /*rt*/, Any /*ru*/,
        NotBegin|Prefix /*rv*/, Split /*rw*/, Illegal /*rx*/, Any /*ry*/,
        NotBegin|Prefix /*rz*/, NotBegin|Prefix /*rch*/, Split /*rgh*/, NotBegin|Prefix /*rph*/,
        Illegal /*rrh*/, NotBegin|Prefix /*rsh*/, NotBegin|Prefix /*rth*/, Illegal /*rwh*/,
        NotBegin|Prefix|NotEnd /*rqu*/, NotBegin|Prefix /*rck*/,
    },
    { // s
        Any /*sa*/, Split /*sb*/, NotEnd /*sc*/, Split /*sd*/,
        Any /*se*/, Split /*sf*/, Split /*sg*/, Split /*sh*/,
        Any /*si*/, Split /*sj*/, Any /*sk*/, Begin|Suffix|NotEnd /*sl*/,
        Suffix|NotEnd /*sm*/, Prefix|Suffix|NotEnd /*sn*/, Any /*so*/, Any /*sp*/,
        NotBegin|NotEnd /*sr*/, NotBegin|Prefix /*ss*/, Any /*st*/, Any /*su*/,
        Split /*sv*/, Begin|Suffix|NotEnd /*sw*/, Illegal /*sx*/, Any /*sy*/,
        Split /*sz*/, Begin|Suffix|NotEnd /*sch*/, Split /*sgh*/, Split /*sph*/,
        Illegal /*srh*/, Split /*ssh*/, Split /*sth*/, Illegal /*swh*/,
        Suffix|NotEnd /*squ*/, NotBegin /*sck*/,
    },
    { // t
        Any /*ta*/, Split /*tb*/, Split /*tc*/, Split /*td*/,
        Any /*te*/, Split /*tf*/, Split /*tg*/, Split /*th*/,
        Any /*ti*/, Split /*tj*/, Split /*tk*/, Split /*tl*/,
        Split /*tm*/, Split /*tn*/, Any /*to*/, Split /*tp*/,
        NotEnd /*tr*/, NotBegin|End /*ts*/, NotBegin|Prefix /*tt*/, Any /*tu*/,
        Split /*tv*/, Begin|Suffix|NotEnd /*tw*/, Illegal /*tx*/, Any /*ty*/,
        Split /*tz*/, NotBegin /*tch*/, Split /*tgh*/, NotBegin|End /*tph*/,
        Illegal /*trh*/, NotBegin|End /*tsh*/, Split /*tth*/, Illegal /*twh*/,
        Split /*tqu*/, Illegal /*tck*/,
    },
    { // u
        Split /*ua*/, Any /*ub*/, Any /*uc*/, Any /*ud*/,
        NotBegin /*ue*/, Any /*uf*/, Any /*ug*/, Split /*uh*/,
        Split /*ui*/, Any /*uj*/, Any /*uk*/, Any /*ul*/,
        Any /*um*/, Any /*un*/, NotBegin|Break /*uo*/, Any /*up*/,
        Any /*ur*/, Any /*us*/, Any /*ut*/, Illegal /*uu*/,
        Any /*uv*/, Split /*uw*/, Any /*ux*/, Split /*uy*/,
        Any /*uz*/, Any /*uch*/, NotBegin|Prefix /*ugh*/, Any /*uph*/,
        Illegal /*urh*/, Any /*ush*/, Any /*uth*/, Illegal /*uwh*/,
        Break|NotEnd /*uqu*/, Any /*uck*/,
    },
    { // v
        Any /*va*/, Split /*vb*/, Split /*vc*/, Split /*vd*/,
        Any /*ve*/, Split /*vf*/, Split /*vg*/, Split /*vh*/,
        Any /*vi*/, Split /*vj*/, Split /*vk*/, Split /*vl*/,
        Split /*vm*/, Split /*vn*/, Any /*vo*/, Split /*vp*/,
        Split /*vr*/, Split /*vs*/, Split /*vt*/, Any /*vu*/,
        Split /*vv*/, Split /*vw*/, Illegal /*vx*/, NotBegin /*vy*/,
        Split /*vz*/, Split /*vch*/, Split /*vgh*/, Split /*vph*/,
        Illegal /*vrh*/, Split /*vsh*/, Split /*vth*/, Illegal /*vwh*/,
        Split /*vqu*/, Illegal /*vck*/,
    },
    { // w
        Any /*wa*/, NotBegin|Prefix /*wb*/, Split /*wc*/, NotBegin|Prefix|End /*wd*/,
        Any /*we*/, NotBegin|Prefix /*wf*/, NotBegin|Prefix|End /*wg*/, Split /*wh*/,
        Any /*wi*/, Split /*wj*/, NotBegin|Prefix /*wk*/, NotBegin|Prefix|Suffix /*wl*/,
        NotBegin|Prefix /*wm*/, NotBegin|Prefix /*wn*/, Any /*wo*/, NotBegin|Prefix /*wp*/,
        Begin|Suffix|NotEnd /*wr*/, NotBegin|Prefix /*ws*/, NotBegin|Prefix /*wt*/, Any /*wu*/,
        NotBegin|Prefix /*wv*/, Split /*ww*/, NotBegin|Prefix /*wx*/, Any /*wy*/,
        NotBegin|Prefix /*wz*/, NotBegin /*wch*/, Split /*wgh*/, NotBegin /*wph*/,
        Illegal /*wrh*/, NotBegin /*wsh*/, NotBegin /*wth*/, Illegal /*wwh*/,
        Split /*wqu*/, NotBegin /*wck*/,
    },
    { // x
        NotBegin /*xa*/, Split /*xb*/, Split /*xc*/, Split /*xd*/,
        NotBegin /*xe*/, Split /*xf*/, Split /*xg*/, Split /*xh*/,
        NotBegin /*xi*/, Split /*xj*/, Split /*xk*/, Split /*xl*/,
        Split /*xm*/, Split /*xn*/, NotBegin /*xo*/, Split /*xp*/,
        Split /*xr*/, Split /*xs*/, Split /*xt*/, NotBegin /*xu*/,
        Split /*xv*/, Split /*xw*/, Illegal /*xx*/, NotBegin /*xy*/,
        Split /*xz*/, Split /*xch*/, Split /*xgh*/, Split /*xph*/,
        Illegal /*xrh*/, Split /*xsh*/, Split /*xth*/, Illegal /*xwh*/,
        Split /*xqu*/, Illegal /*xck*/,
    },
    { // y
        Any /*ya*/, NotBegin /*yb*/, NotBegin|NotEnd /*yc*/, NotBegin /*yd*/,
        Any /*ye*/, NotBegin|NotEnd /*yf*/, NotBegin /*yg*/, Split /*yh*/,
        Begin|NotEnd /*yi*/, NotBegin|NotEnd /*yj*/, NotBegin /*yk*/, NotBegin|NotEnd /*yl*/,
        NotBegin /*ym*/, NotBegin /*yn*/, Any /*yo*/, NotBegin /*yp*/,
        Split /*yr*/, NotBegin /*ys*/, NotBegin /*yt*/, Any /*yu*/,
        NotBegin|NotEnd /*yv*/, Split /*yw*/, NotBegin /*yx*/, Illegal /*yy*/,
        NotBegin /*yz*/, Split /*ych*/, Split /*ygh*/, Split /*yph*/,
        Illegal /*yrh*/, Split /*ysh*/, Split /*yth*/, Illegal /*ywh*/,
        Split /*yqu*/, Illegal /*yck*/,
    },
    { // z
        Any /*za*/, Split /*zb*/, Split /*zc*/, Split /*zd*/,
        Any /*ze*/, Split /*zf*/, Split /*zg*/, Split /*zh*/,
        Any /*zi*/, Split /*zj*/, Split /*zk*/, Split /*zl*/,
        Split /*zm*/, Split /*zn*/, Any /*zo*/, Split /*zp*/,
        NotBegin|NotEnd /*zr*/, Split /*zs*/, NotBegin /*zt*/, Any /*zu*/,
        Split /*zv*/, Suffix|NotEnd /*zw*/, Illegal /*zx*/, Any /*zy*/,
        NotBegin /*zz*/, Split /*zch*/, Split /*zgh*/, Split /*zph*/,
        Illegal /*zrh*/, Split /*zsh*/, Split /*zth*/, Illegal /*zwh*/,
        Split /*zqu*/, Illegal /*zck*/,
    },
    { // ch
        Any /*cha*/, Split /*chb*/, Split /*chc*/, Split /*chd*/,
        Any /*che*/, Split /*chf*/, Split /*chg*/, Split /*chh*/,
        Any /*chi*/, Split /*chj*/, Split /*chk*/, Split /*chl*/,
        Split /*chm*/, Split /*chn*/, Any /*cho*/, Split /*chp*/,
        NotEnd /*chr*/, Split /*chs*/, Split /*cht*/, Any /*chu*/,
        Split /*chv*/, NotBegin|NotEnd /*chw*/, Illegal /*chx*/, Any /*chy*/,
        Split /*chz*/, Illegal /*chch*/, Split /*chgh*/, Split /*chph*/,
        Illegal /*chrh*/, Split /*chsh*/, Split /*chth*/, Illegal /*chwh*/,
        Split /*chqu*/, Illegal /*chck*/,
    },
    { // gh
        Any /*gha*/, NotBegin|Break|Prefix|NotEnd /*ghb*/, NotBegin|Break|Prefix|NotEnd /*ghc*/, NotBegin|Break|Prefix|NotEnd /*ghd*/,
        Any /*ghe*/, NotBegin|Break|Prefix|NotEnd /*ghf*/, NotBegin|Break|Prefix|NotEnd /*ghg*/, NotBegin|Break|Prefix|NotEnd /*ghh*/,
        Begin|NotEnd /*ghi*/, NotBegin|Break|Prefix|NotEnd /*ghj*/, NotBegin|Break|Prefix|NotEnd /*ghk*/, NotBegin|Break|Prefix|NotEnd /*ghl*/,
        NotBegin|Break|Prefix|NotEnd /*ghm*/, NotBegin|Break|Prefix|NotEnd /*ghn*/, Begin|NotEnd /*gho*/, Split /*ghp*/,
        NotBegin|Break|Prefix|NotEnd /*ghr*/, NotBegin|Prefix /*ghs*/, NotBegin|Prefix /*ght*/, NotBegin|Break|Prefix|NotEnd /*ghu*/,
        NotBegin|Break|Prefix|NotEnd /*ghv*/, NotBegin|Break|Prefix|NotEnd /*ghw*/, Illegal /*ghx*/, NotBegin|Break|Prefix|NotEnd /*ghy*/,
        NotBegin|Break|Prefix|NotEnd /*ghz*/, NotBegin|Break|Prefix|NotEnd /*ghch*/, Illegal /*ghgh*/, NotBegin|Break|Prefix|NotEnd /*ghph*/,
        Illegal /*ghrh*/, NotBegin|Break|Prefix|NotEnd /*ghsh*/, NotBegin|Break|Prefix|NotEnd /*ghth*/, Illegal /*ghwh*/,
        NotBegin|Break|Prefix|NotEnd /*ghqu*/, Illegal /*ghck*/,
    },
    { // ph
        Any /*pha*/, Split /*phb*/, Split /*phc*/, Split /*phd*/,
        Any /*phe*/, Split /*phf*/, Split /*phg*/, Split /*phh*/,
        Any /*phi*/, Split /*phj*/, Split /*phk*/, Begin|Suffix|NotEnd /*phl*/,
        Split /*phm*/, Split /*phn*/, Any /*pho*/, Split /*php*/,
        NotEnd /*phr*/, NotBegin /*phs*/, NotBegin /*pht*/, Any /*phu*/,
        NotBegin|NotEnd /*phv*/, NotBegin|NotEnd /*phw*/, Illegal /*phx*/, NotBegin /*phy*/,
        Split /*phz*/, Split /*phch*/, Split /*phgh*/, Illegal /*phph*/,
        Illegal /*phrh*/, Split /*phsh*/, Split /*phth*/, Illegal /*phwh*/,
        Split /*phqu*/, Illegal /*phck*/,
    },
    { // rh
        Begin|NotEnd /*rha*/, Illegal /*rhb*/, Illegal /*rhc*/, Illegal /*rhd*/,
        Begin|NotEnd /*rhe*/, Illegal /*rhf*/, Illegal /*rhg*/, Illegal /*rhh*/,
        Begin|NotEnd /*rhi*/, Illegal /*rhj*/, Illegal /*rhk*/, Illegal /*rhl*/,
        Illegal /*rhm*/, Illegal /*rhn*/, Begin|NotEnd /*rho*/, Illegal /*rhp*/,
        Illegal /*rhr*/, Illegal /*rhs*/, Illegal /*rht*/, Begin|NotEnd /*rhu*/,
        Illegal /*rhv*/, Illegal /*rhw*/, Illegal /*rhx*/, Begin|NotEnd /*rhy*/,
        Illegal /*rhz*/, Illegal /*rhch*/, Illegal /*rhgh*/, Illegal /*rhph*/,
        Illegal /*rhrh*/, Illegal /*rhsh*/, Illegal /*rhth*/, Illegal /*rhwh*/,
        Illegal /*rhqu*/, Illegal /*rhck*/,
    },
    { // sh
        Any /*sha*/, Split /*shb*/, Split /*shc*/, Split /*shd*/,
        Any /*she*/, Split /*shf*/, Split /*shg*/, Illegal /*shh*/,
        Any /*shi*/, Split /*shj*/, NotBegin /*shk*/, Begin|Suffix|NotEnd /*shl*/,
        Begin|Suffix|NotEnd /*shm*/, Begin|Suffix|NotEnd /*shn*/, Any /*sho*/, NotBegin /*shp*/,
        Begin|Suffix|NotEnd /*shr*/, Split /*shs*/, Suffix /*sht*/, Any /*shu*/,
        Split /*shv*/, Suffix|NotEnd /*shw*/, Illegal /*shx*/, Any /*shy*/,
        Split /*shz*/, Split /*shch*/, Split /*shgh*/, Split /*shph*/,
        Illegal /*shrh*/, Illegal /*shsh*/, Split /*shth*/, Illegal /*shwh*/,
        Split /*shqu*/, Illegal /*shck*/,
    },
    { // th
        Any /*tha*/, Split /*thb*/, Split /*thc*/, Split /*thd*/,
        Any /*the*/, Split /*thf*/, Split /*thg*/, Split /*thh*/,
        Any /*thi*/, Split /*thj*/, Split /*thk*/, Split /*thl*/,
        Split /*thm*/, Split /*thn*/, Any /*tho*/, Split /*thp*/,
        NotEnd /*thr*/, NotBegin|End /*ths*/, Split /*tht*/, Any /*thu*/,
        Split /*thv*/, Suffix|NotEnd /*thw*/, Illegal /*thx*/, Any /*thy*/,
        Split /*thz*/, Split /*thch*/, Split /*thgh*/, Split /*thph*/,
        Illegal /*thrh*/, Split /*thsh*/, Illegal /*thth*/, Illegal /*thwh*/,
        Split /*thqu*/, Illegal /*thck*/,
    },
    { // wh
        Begin|NotEnd /*wha*/, Illegal /*whb*/, Illegal /*whc*/, Illegal /*whd*/,
        Begin|NotEnd /*whe*/, Illegal /*whf*/, Illegal /*whg*/, Illegal /*whh*/,
        Begin|NotEnd /*whi*/, Illegal /*whj*/, Illegal /*whk*/, Illegal /*whl*/,
        Illegal /*whm*/, Illegal /*whn*/, Begin|NotEnd /*who*/, Illegal /*whp*/,
        Illegal /*whr*/, Illegal /*whs*/, Illegal /*wht*/, Illegal /*whu*/,
        Illegal /*whv*/, Illegal /*whw*/, Illegal /*whx*/, Begin|NotEnd /*why*/,
        Illegal /*whz*/, Illegal /*whch*/, Illegal /*whgh*/, Illegal /*whph*/,
        Illegal /*whrh*/, Illegal /*whsh*/, Illegal /*whth*/, Illegal /*whwh*/,
        Illegal /*whqu*/, Illegal /*whck*/,
    },
    { // qu
        Any /*qua*/, Illegal /*qub*/, Illegal /*quc*/, Illegal /*qud*/,
        Any /*que*/, Illegal /*quf*/, Illegal /*qug*/, Illegal /*quh*/,
        Any /*qui*/, Illegal /*quj*/, Illegal /*quk*/, Illegal /*qul*/,
        Illegal /*qum*/, Illegal /*qun*/, Any /*quo*/, Illegal /*qup*/,
        Illegal /*qur*/, Illegal /*qus*/, Illegal /*qut*/, Illegal /*quu*/,
        Illegal /*quv*/, Illegal /*quw*/, Illegal /*qux*/, Illegal /*quy*/,
        Illegal /*quz*/, Illegal /*quch*/, Illegal /*qugh*/, Illegal /*quph*/,
        Illegal /*qurh*/, Illegal /*qush*/, Illegal /*quth*/, Illegal /*quwh*/,
        Illegal /*ququ*/, Illegal /*quck*/,
    },
    { // ck
        Split /*cka*/, Split /*ckb*/, Split /*ckc*/, Split /*ckd*/,
        Split /*cke*/, Split /*ckf*/, Split /*ckg*/, Split /*ckh*/,
        Split /*cki*/, Split /*ckj*/, Split /*ckk*/, Split /*ckl*/,
        Split /*ckm*/, Split /*ckn*/, Split /*cko*/, Split /*ckp*/,
        Split /*ckr*/, NotBegin /*cks*/, Split /*ckt*/, Split /*cku*/,
        Split /*ckv*/, Split /*ckw*/, Illegal /*ckx*/, NotBegin /*cky*/,
        Split /*ckz*/, Split /*ckch*/, Split /*ckgh*/, Split /*ckph*/,
        Illegal /*ckrh*/, Split /*cksh*/, Split /*ckth*/, Illegal /*ckwh*/,
        Split /*ckqu*/, Illegal /*ckck*/,
    },
};
// clang-format on

constexpr int kUnitChoiceCount = 210;

constexpr std::array<uint8_t, kUnitChoiceCount> MakeUnitChoices()
{
    std::array<uint8_t, kUnitChoiceCount> choices {};
    size_t at = 0;
    for (int unit = 0; unit < kUnitCount; ++unit)
        for (int n = 0; n < kUnits[unit].weight; ++n)
            choices.at(at++) = static_cast<uint8_t>(unit);
    if (at != choices.size())
        throw "unit weights must add up to the size of the choice table";
    return choices;
}

// Any unit, by English frequency; and the vowels a, e, i, o, u, y when a vowel must follow.
constexpr std::array<uint8_t, kUnitChoiceCount> kUnitChoices = MakeUnitChoices();
constexpr std::array<uint8_t, 12> kVowelChoices = { 0, 0, 4, 4, 4, 8, 8, 14, 14, 19, 19, 23 };

bool IsVowel(int unit)
{
    return kUnits[unit].flags & Vowel;
}

bool Has(int unit, UnitFlag flag)
{
    return kUnits[unit].flags & flag;
}

bool Pair(int first, int second, DigramFlag flag)
{
    return kDigrams[first][second] & flag;
}

int Length(int unit)
{
    return static_cast<int>(kUnits[unit].letters.size());
}

int RandomUnit(bool vowel, const DrawSource& draw)
{
    const uint32_t value = draw();
    return vowel ? kVowelChoices[value % kVowelChoices.size()] : kUnitChoices[value % kUnitChoices.size()];
}

// Units a syllable hands over to the next one: the unit that would have started a
// new syllable, and with two, the unit before it too.
struct Carry
{
    int count = 0;
    int previous = 0;
    int unit = 0;
};

struct Syllable
{
    std::vector<int> units;
    int length = 0;
};

// Checks that look across syllables: illegal pairs, three vowels in a row (an
// initial y counting as a consonant) and three consonants in a row.
bool IsImproperWord(const std::vector<int>& units)
{
    for (size_t i = 1; i < units.size(); ++i) {
        if (Pair(units[i - 1], units[i], Illegal))
            return true;
        if (i < 2)
            continue;
        const int a = units[i - 2];
        const int b = units[i - 1];
        const int c = units[i];
        const bool threeVowels = IsVowel(a) && !Has(a, AlternateVowel) && IsVowel(b) && IsVowel(c);
        const bool threeConsonants = !IsVowel(a) && !IsVowel(b) && !IsVowel(c);
        if (threeVowels || threeConsonants)
            return true;
    }
    return false;
}

// A first syllable whose only vowel is its initial y ("ycl") looks wrong.
bool HasInitialY(const std::vector<int>& units)
{
    int vowels = 0;
    int normalVowels = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        if (!IsVowel(units[i]))
            continue;
        ++vowels;
        if (!Has(units[i], AlternateVowel) || i != 0)
            ++normalVowels;
    }
    return vowels <= 1 && normalVowels == 0;
}

// A last syllable whose only vowel is a final e ("ble") is not allowed.
bool HasFinalSplit(const std::vector<int>& units)
{
    int vowels = 0;
    for (const int unit : units)
        vowels += IsVowel(unit) ? 1 : 0;
    return vowels == 1 && Has(units.back(), NoFinalSplit);
}

// Checks within one syllable: vowels split by consonants (except a final silent e),
// three consonants or three vowels in a row.
bool IsIllegalPlacement(const std::vector<int>& units)
{
    const size_t last = units.size() - 1;
    const bool initialY = Has(units[0], AlternateVowel);
    int vowels = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        const int unit = units[i];
        if (i >= 1) {
            const int before = units[i - 1];
            const bool silentFinalE = Has(unit, NoFinalSplit) && i == last;
            if (!IsVowel(before) && IsVowel(unit) && !silentFinalE && vowels != 0)
                return true;
            if (i >= 2) {
                const int first = units[i - 2];
                if (!IsVowel(first) && !IsVowel(before) && !IsVowel(unit))
                    return true;
                if (IsVowel(first) && !(initialY && i == 2) && IsVowel(before) && IsVowel(unit))
                    return true;
            }
        }
        if (IsVowel(unit) && !(initialY && i == 0 && last != 0))
            ++vowels;
    }
    return false;
}

// Builds one syllable of at most `remaining` letters, unit by unit.
class CSyllableBuilder
{
public:
    CSyllableBuilder(int remaining, Carry& carry, const DrawSource& draw)
        : m_lengthLeft(remaining)
        , m_maxTries(4 * remaining + kUnitCount)
        , m_carry(carry)
        , m_draw(draw)
    {
    }

    // The syllable, or nothing when no unit fitted within the try limit.
    std::optional<Syllable> Build()
    {
        while (m_wantAnother) {
            if (!AddUnit())
                return std::nullopt;
        }
        return Syllable { m_units, m_length };
    }

private:
    enum class Defer
    {
        None,
        Unit, // the new unit starts the next syllable
        Pair, // the last unit and the new one start the next syllable
    };

    bool AddUnit()
    {
        const bool wantVowel = m_wantVowel;
        m_wantVowel = false;
        for (;;) {
            const int unit = NextUnit(wantVowel);
            m_lengthLeft -= Length(unit);
            m_defer = Defer::None;
            const bool broken = m_lengthLeft < 0 || BreaksRules(unit);
            ++m_tries;
            if (!broken) {
                Accept(unit);
                return true;
            }
            m_lengthLeft += Length(unit);
            if (m_tries > m_maxTries)
                return false;
        }
    }

    // Carried units come first: a carried pair's first unit is placed without
    // checks (the previous syllable checked it), its second is tried like any unit.
    int NextUnit(bool wantVowel)
    {
        if (m_carry.count == 0)
            return RandomUnit(wantVowel, m_draw);
        if (m_carry.count == 2) {
            m_units.push_back(m_carry.previous);
            m_length += Length(m_carry.previous);
            m_lengthLeft -= Length(m_carry.previous);
            if (IsVowel(m_carry.previous))
                ++m_vowels;
        }
        m_carry.count = 0;
        return m_carry.unit;
    }

    bool BreaksRules(int unit)
    {
        if (m_units.empty())
            return BreaksFirstUnitRules(unit);
        const int last = m_units.back();
        if (Pair(last, unit, Illegal) || (Pair(last, unit, Break) && m_vowels == 0)
            || (Pair(last, unit, End) && m_vowels == 0 && !IsVowel(unit)))
            return true;
        if (m_units.size() == 1) {
            if (Pair(last, unit, NotBegin))
                return true;
        } else if (BreaksInnerUnitRules(unit)) {
            return true;
        }
        if (m_wantAnother)
            DecideSyllableEnd(unit);
        return false;
    }

    bool BreaksFirstUnitRules(int unit)
    {
        if (Has(unit, NotBeginSyllable))
            return true;
        if (m_lengthLeft == 0) {
            // A one-unit last syllable must be a vowel.
            if (!IsVowel(unit))
                return true;
            m_wantAnother = false;
        }
        return false;
    }

    bool BreaksInnerUnitRules(int unit)
    {
        const size_t n = m_units.size();
        const int last = m_units[n - 1];
        const int beforeLast = m_units[n - 2];
        if ((n == 2 && Pair(last, unit, Begin) && Has(m_units[0], AlternateVowel))
            || (Pair(last, unit, NotEnd) && m_lengthLeft == 0)
            || (Pair(last, unit, Break) && Pair(beforeLast, last, NotEnd))
            || (Pair(last, unit, Prefix) && !IsVowel(beforeLast)))
            return true;

        if (IsVowel(unit) && (m_lengthLeft > 0 || !Has(last, NoFinalSplit))) {
            // No three vowels within a syllable.
            if (m_vowels > 1 && IsVowel(last))
                return true;
            // Vowel, consonants, vowel: the new vowel starts the next syllable, if
            // the consonants may end this one.
            if (m_vowels != 0 && !IsVowel(last)) {
                if (Pair(beforeLast, last, NotEnd))
                    return true;
                m_defer = Defer::Unit;
                m_wantAnother = false;
            }
        }
        return false;
    }

    void DecideSyllableEnd(int unit)
    {
        const int last = m_units.back();
        if (Pair(last, unit, End) || m_lengthLeft == 0) {
            m_wantAnother = false;
        } else if (m_vowels != 0) {
            // The syllable has its vowel: a pair that begins a syllable or breaks one
            // moves to the next syllable, unless it takes this syllable's only vowel.
            if (Pair(last, unit, Begin) && m_units.size() > 1 && !(m_vowels == 1 && IsVowel(last))) {
                m_defer = Defer::Pair;
                m_wantAnother = false;
            } else if (Pair(last, unit, Break)) {
                m_defer = Defer::Unit;
                m_wantAnother = false;
            }
        } else if (Pair(last, unit, Suffix)) {
            m_wantVowel = true;
        }
    }

    void Accept(int unit)
    {
        if (IsVowel(unit) && (!m_units.empty() || !Has(unit, AlternateVowel)))
            ++m_vowels;
        switch (m_defer) {
        case Defer::None:
            m_units.push_back(unit);
            m_length += Length(unit);
            break;
        case Defer::Unit:
            m_carry = Carry { 1, 0, unit };
            break;
        case Defer::Pair:
            m_carry = Carry { 2, m_units.back(), unit };
            m_length -= Length(m_units.back());
            m_units.pop_back();
            break;
        }
    }

    std::vector<int> m_units;
    int m_length = 0;
    int m_lengthLeft;
    int m_vowels = 0;
    int m_tries = 0;
    const int m_maxTries;
    bool m_wantAnother = true;
    bool m_wantVowel = false;
    Defer m_defer = Defer::None;
    Carry& m_carry;
    const DrawSource& m_draw;
};

// One syllable of at most `remaining` letters. The carry of the previous syllable is
// offered to every attempt; should it make every attempt fail, it is dropped.
Syllable NextSyllable(int remaining, Carry& carry, const DrawSource& draw)
{
    const int attemptsWithCarry = 4 * remaining + kUnitCount;
    Carry start = carry;
    for (int attempt = 0;; ++attempt) {
        if (attempt == attemptsWithCarry)
            start = Carry {};
        carry = start;
        std::optional<Syllable> syllable = CSyllableBuilder(remaining, carry, draw).Build();
        if (syllable && !syllable->units.empty() && !IsIllegalPlacement(syllable->units))
            return *syllable;
    }
}

std::string Letters(const std::vector<int>& units)
{
    std::string letters;
    for (const int unit : units)
        letters += kUnits[unit].letters;
    return letters;
}

} // namespace

std::vector<std::string> GeneratePronounceableSyllables(int length, const DrawSource& draw)
{
    const int maxTries = 4 * length + kUnitCount;
    std::vector<std::string> syllables;
    std::vector<int> wordUnits;
    Carry carry;
    int wordLength = 0;
    int tries = 0;
    while (wordLength < length) {
        const Carry before = carry;
        const Syllable syllable = NextSyllable(length - wordLength, carry, draw);
        std::vector<int> candidate = wordUnits;
        candidate.insert(candidate.end(), syllable.units.begin(), syllable.units.end());
        const bool endsWord = wordLength + syllable.length == length;
        if (IsImproperWord(candidate) || (wordLength == 0 && HasInitialY(syllable.units))
            || (endsWord && HasFinalSplit(syllable.units))) {
            carry = before;
        } else {
            wordUnits = std::move(candidate);
            syllables.push_back(Letters(syllable.units));
            wordLength += syllable.length;
        }
        if (++tries > maxTries) {
            // Start the word afresh rather than search on from a poor beginning.
            syllables.clear();
            wordUnits.clear();
            carry = Carry {};
            wordLength = 0;
            tries = 0;
        }
    }
    return syllables;
}
