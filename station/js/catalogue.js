// The station's channel catalogue. The desktop player chooses a scene or a channel by looking
// for the page element whose whole inner text is its name, so every name here is spelt exactly
// as the player spells it, and the page's channel list is built from this table alone.
(function (root) {
    'use strict';

    var scenes = ['学习', '工作', '聚会', '运动', '寂寞', '舒缓'];

    // Six columns, each under its category title, top to bottom.
    var categories = [
        { title: '推荐频道', channels: ['热歌', 'KTV金曲', '成名曲', '网络红歌', '随便听听',
                                        'Billboard', '开车', '影视', '温暖冬日', '中国好声音'] },
        { title: '时光频道', channels: ['经典老歌', '80后', '90后', '火爆新歌', '夜店', '70后',
                                        '儿歌', '旅行'] },
        { title: '风格频道', channels: ['流行', 'DJ舞曲', '轻音乐', '小清新', '摇滚', '电影原声',
                                        '中国风', '民谣风景'] },
        { title: '心情频道', channels: ['快乐旋律', '舒缓节奏', '伤感调频', '轻松假日', '慵懒午后',
                                        '甜蜜感受', '寂寞电波', '单身情歌'] },
        { title: '语种频道', channels: ['华语', '欧美', '粤语', '韩语', '日语'] },
        { title: '特色频道', channels: ['私人频道', '红心频道', '独立音乐'] }
    ];

    // The channels that play every song of the station rather than a selection.
    var everything = ['随便听听', '私人频道'];
    // The channel that plays the songs the listener liked.
    var likedChannel = '红心频道';

    var catalogue = {
        scenes: scenes,
        categories: categories,
        everything: everything,
        likedChannel: likedChannel,
        channels: categories.reduce(function (all, c) { return all.concat(c.channels); }, []),
        defaultChannel: '热歌'
    };

    root.StationCatalogue = catalogue;
    if (typeof module !== 'undefined' && module.exports) module.exports = catalogue;
})(typeof window !== 'undefined' ? window : this);
